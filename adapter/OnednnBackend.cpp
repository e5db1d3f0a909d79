// SPDX-License-Identifier: Apache-2.0
// The network as a list of oneDNN primitives over (N, H, W, C) buffers, the container's own byte
// order; the primitives choose their weights' layout, reordered once at load. 8-bit values are
// u8 or s8 (see Held); convolutions and inner products take per-channel weight scales as output
// scales. oneDNN threads with OpenMP, whose thread count belongs to the calling thread, so each
// run sets it.
#include "BackendConfig.h"
#include "NetGraph.h"

#include <dnnl.hpp>
#include <omp.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace pmnn {

namespace {

using dnnl::memory;
using tag = dnnl::memory::format_tag;
using dt = dnnl::memory::data_type;
using Args = std::unordered_map<int, memory>;

const char* StatusName(dnnl_status_t status)
{
	switch (status) {
	case dnnl_success: return "dnnl_success";
	case dnnl_out_of_memory: return "dnnl_out_of_memory";
	case dnnl_invalid_arguments: return "dnnl_invalid_arguments";
	case dnnl_unimplemented: return "dnnl_unimplemented";
	case dnnl_iterator_ends: return "dnnl_iterator_ends";
	case dnnl_runtime_error: return "dnnl_runtime_error";
	case dnnl_not_required: return "dnnl_not_required";
	}
	return "an unknown dnnl_status_t";
}

// oneDNN's C++ interface throws on every status but success.
std::string Describe(const dnnl::error& e)
{
	return std::string(e.what()) + " (" + StatusName(e.status) + ")";
}

void AppendRelu(dnnl::primitive_attr& attr, bool relu)
{
	if (relu) {
		dnnl::post_ops ops;
		ops.append_eltwise(1.0f, dnnl::algorithm::eltwise_relu, 0.0f, 0.0f);
		attr.set_post_ops(ops);
	}
}

dnnl::primitive_attr ReluAttr(bool relu)
{
	dnnl::primitive_attr attr;
	AppendRelu(attr, relu);
	return attr;
}

// How a value is held: f32; 8-bit as s8 when its zero point is 128 (the file's unsigned bytes
// with the top bit flipped, zero point 0), else as u8 with its zero point.
struct Held
{
	dt type = dt::f32;
	float scale = 1.0f;
	int32_t zeroPoint = 0;
};

Held HeldOf(const NetShape& s)
{
	if (!s.quant.quantized())
		return Held();
	if (s.quant.zeroPoint == 128)
		return Held{dt::s8, s.quant.scale, 0};
	return Held{dt::u8, s.quant.scale, s.quant.zeroPoint};
}

memory::desc ValueDesc(const NetShape& s)
{
	const dt type = HeldOf(s).type;
	if (s.flat)
		return memory::desc({s.n, s.c}, type, tag::nc);
	return memory::desc({s.n, s.c, s.h, s.w}, type, tag::nhwc);
}

// An 8-bit convolution, transposed convolution or inner product: per output channel
// accumulator = sum (q_in - zp_in) * q_w + q_bias, q_out = scale_in * scale_w / scale_out *
// accumulator (then ReLU) + zp_out.
dnnl::primitive_attr Int8Attr(const NetOp& op, const Held& in, const Held& out)
{
	dnnl::primitive_attr attr;
	std::vector<float> scales(op.weightScales.size());
	for (size_t c = 0; c < scales.size(); ++c)
		scales[c] = in.scale * op.weightScales[c] / out.scale;
	attr.set_output_scales(1 << 1, scales);
	if (in.zeroPoint != 0)
		attr.set_zero_points(DNNL_ARG_SRC, 0, {in.zeroPoint});
	if (out.zeroPoint != 0)
		attr.set_zero_points(DNNL_ARG_DST, 0, {out.zeroPoint});
	AppendRelu(attr, op.relu);
	return attr;
}

class OnednnBackend : public Backend
{
public:
	OnednnBackend() : engine_(dnnl::engine::kind::cpu, 0), stream_(engine_) {}
	bool build(const NetGraph& g, int threads, std::string& error);
	IoBuffer input() override { return buffer(input_); }
	bool run(std::string& error) override;
	IoBuffer output(size_t k) override { return buffer(outputValues_[k]); }

private:
	void add(const NetOp& op);
	bool runsInt8(const NetOp& op) const;
	// One function per operation kind; each appends its primitive reading src and writing dst.
	void convolution(const NetOp& op, const NetShape& x, const NetShape& y, bool transposed, const memory& src,
	                 const memory& dst);
	void upsample(const memory& src, const memory& dst);
	void binaryAdd(const NetOp& op, const memory& a, const memory& b, const memory& dst);
	void relu(const memory& src, const memory& dst);
	void globalAveragePool(const NetOp& op, const NetShape& x, const memory& src, const memory& dst);
	void dense(const NetOp& op, const NetShape& x, const NetShape& y, const memory& src, const memory& dst);
	// Constant weights in the primitive's chosen layout.
	memory weights(const memory::desc& wanted, const memory::desc& given, const void* data);
	// Float copies of 8-bit values for float operations, and back.
	const memory& floatOf(int v);
	void reorder(const memory& from, const memory& to, float scale, int32_t srcZeroPoint, int32_t dstZeroPoint);
	memory& value(int v) { return values_[size_t(v)]; }
	Held held(int v) const { return HeldOf(shapes_[size_t(v)]); }
	void execute();
	IoBuffer buffer(int v);

	dnnl::engine engine_;
	dnnl::stream stream_;
	int threads_ = 0;
	std::vector<NetShape> shapes_;
	std::vector<memory> values_;
	std::vector<memory> floatCopies_; // empty until a float operation reads the 8-bit value
	std::vector<memory> constants_;
	std::vector<std::pair<dnnl::primitive, Args>> steps_;
	int input_ = -1;
	std::vector<int> outputValues_;
};

IoBuffer OnednnBackend::buffer(int v)
{
	const NetShape& s = shapes_[size_t(v)];
	IoBuffer b{value(v).get_data_handle(), Layout::kNhwc, s.n, s.c, s.h, s.w};
	const Held h = held(v);
	if (h.type != dt::f32) {
		b.element = h.type == dt::s8 ? Element::kInt8 : Element::kUint8;
		b.scale = h.scale;
		b.zeroPoint = h.zeroPoint;
	}
	return b;
}

memory OnednnBackend::weights(const memory::desc& wanted, const memory::desc& given, const void* data)
{
	memory user(given, engine_, const_cast<void*>(data));
	memory w(wanted, engine_);
	dnnl::reorder(user, w).execute(stream_, user, w);
	stream_.wait();
	constants_.push_back(w);
	return w;
}

// to = scale * (from - srcZeroPoint) + dstZeroPoint, rounded and saturated to to's type.
void OnednnBackend::reorder(const memory& from, const memory& to, float scale, int32_t srcZeroPoint,
                            int32_t dstZeroPoint)
{
	dnnl::primitive_attr attr;
	attr.set_output_scales(0, {scale});
	if (srcZeroPoint != 0)
		attr.set_zero_points(DNNL_ARG_SRC, 0, {srcZeroPoint});
	if (dstZeroPoint != 0)
		attr.set_zero_points(DNNL_ARG_DST, 0, {dstZeroPoint});
	dnnl::reorder::primitive_desc pd(engine_, from.get_desc(), engine_, to.get_desc(), attr);
	steps_.push_back({dnnl::reorder(pd), {{DNNL_ARG_FROM, from}, {DNNL_ARG_TO, to}}});
}

const memory& OnednnBackend::floatOf(int v)
{
	const Held h = held(v);
	if (h.type == dt::f32)
		return value(v);
	memory& copy = floatCopies_[size_t(v)];
	if (!copy) {
		const memory::desc& d = value(v).get_desc();
		copy = memory(memory::desc(d.dims(), dt::f32, shapes_[size_t(v)].flat ? tag::nc : tag::nhwc), engine_);
		reorder(value(v), copy, h.scale, h.zeroPoint, 0);
	}
	return copy;
}

void OnednnBackend::convolution(const NetOp& op, const NetShape& x, const NetShape& y, bool transposed,
                                const memory& src, const memory& dst)
{
	const memory::dims strides{op.strideH, op.strideW}, padL{op.padTop, op.padLeft}, padR{op.padBottom, op.padRight};
	const memory::dims dilates{op.dilationH - 1, op.dilationW - 1};
	const memory::dims wdims{y.c, x.c, op.kernelH, op.kernelW};
	const bool int8 = src.get_desc().data_type() != dt::f32;
	const dt wType = int8 ? dt::s8 : dt::f32, bType = int8 ? dt::s32 : dt::f32;
	const memory::desc wAny(wdims, wType, tag::any), bDesc({y.c}, bType, tag::x);
	const dnnl::primitive_attr attr = int8 ? Int8Attr(op, HeldOf(x), HeldOf(y)) : ReluAttr(op.relu);
	memory::desc wWanted;
	dnnl::primitive p;
	if (transposed) {
		dnnl::deconvolution_forward::primitive_desc pd(
			dnnl::deconvolution_forward::desc(dnnl::prop_kind::forward_inference, dnnl::algorithm::deconvolution_direct,
		                                      src.get_desc(), wAny, bDesc, dst.get_desc(), strides, dilates, padL,
		                                      padR),
			attr, engine_);
		wWanted = pd.weights_desc();
		p = dnnl::deconvolution_forward(pd);
	} else {
		dnnl::convolution_forward::primitive_desc pd(
			dnnl::convolution_forward::desc(dnnl::prop_kind::forward_inference, dnnl::algorithm::convolution_direct,
		                                    src.get_desc(), wAny, bDesc, dst.get_desc(), strides, dilates, padL, padR),
			attr, engine_);
		wWanted = pd.weights_desc();
		p = dnnl::convolution_forward(pd);
	}
	// ONNX keeps a transposed convolution's weights as (I, O, kH, kW).
	const memory::desc given(wdims, wType, transposed ? tag::iohw : tag::oihw);
	memory w = weights(wWanted, given, int8 ? static_cast<const void*>(op.qweights.data()) : op.weights.data());
	memory b = weights(bDesc, bDesc, int8 ? static_cast<const void*>(op.qbias.data()) : op.bias.data());
	steps_.push_back({p, {{DNNL_ARG_SRC, src}, {DNNL_ARG_WEIGHTS, w}, {DNNL_ARG_BIAS, b}, {DNNL_ARG_DST, dst}}});
}

void OnednnBackend::upsample(const memory& src, const memory& dst)
{
	dnnl::resampling_forward::primitive_desc pd(dnnl::resampling_forward::desc(dnnl::prop_kind::forward_inference,
	                                                                           dnnl::algorithm::resampling_nearest,
	                                                                           src.get_desc(), dst.get_desc()),
	                                            engine_);
	steps_.push_back({dnnl::resampling_forward(pd), {{DNNL_ARG_SRC, src}, {DNNL_ARG_DST, dst}}});
}

// In 8 bits: dst = scale_a / scale_out * a + scale_b / scale_out * b (all zero points 0).
void OnednnBackend::binaryAdd(const NetOp& op, const memory& a, const memory& b, const memory& dst)
{
	dnnl::primitive_attr attr = ReluAttr(op.relu);
	if (dst.get_desc().data_type() != dt::f32) {
		const float out = held(op.output).scale;
		attr.set_scales(DNNL_ARG_SRC_0, 0, {held(op.inputs[0]).scale / out});
		attr.set_scales(DNNL_ARG_SRC_1, 0, {held(op.inputs[1]).scale / out});
	}
	dnnl::binary::primitive_desc pd(
		dnnl::binary::desc(dnnl::algorithm::binary_add, a.get_desc(), b.get_desc(), dst.get_desc()), attr, engine_);
	steps_.push_back({dnnl::binary(pd), {{DNNL_ARG_SRC_0, a}, {DNNL_ARG_SRC_1, b}, {DNNL_ARG_DST, dst}}});
}

void OnednnBackend::relu(const memory& src, const memory& dst)
{
	dnnl::eltwise_forward::primitive_desc pd(dnnl::eltwise_forward::desc(dnnl::prop_kind::forward_inference,
	                                                                     dnnl::algorithm::eltwise_relu, src.get_desc(),
	                                                                     0.0f, 0.0f),
	                                         engine_);
	steps_.push_back({dnnl::eltwise_forward(pd), {{DNNL_ARG_SRC, src}, {DNNL_ARG_DST, dst}}});
}

// In 8 bits on the bytes themselves: input and output share one quantization.
void OnednnBackend::globalAveragePool(const NetOp& op, const NetShape& x, const memory& src, const memory& dst)
{
	dnnl::pooling_forward::primitive_desc pd(
		dnnl::pooling_forward::desc(dnnl::prop_kind::forward_inference, dnnl::algorithm::pooling_avg_exclude_padding,
	                                src.get_desc(), dst.get_desc(), {1, 1}, {x.h, x.w}, {0, 0}, {0, 0}),
		ReluAttr(op.relu), engine_);
	steps_.push_back({dnnl::pooling_forward(pd), {{DNNL_ARG_SRC, src}, {DNNL_ARG_DST, dst}}});
}

void OnednnBackend::dense(const NetOp& op, const NetShape& x, const NetShape& y, const memory& src, const memory& dst)
{
	// The input's (N, H, W, C) bytes read as (N, H * W * C): the graph flattened it (see Flatten).
	const memory::dim length = memory::dim(x.elements()) / x.n;
	const dt type = src.get_desc().data_type();
	const bool int8 = type != dt::f32;
	memory flat(memory::desc({x.n, length}, type, tag::nc), engine_, src.get_data_handle());
	constants_.push_back(flat);
	const dt wType = int8 ? dt::s8 : dt::f32, bType = int8 ? dt::s32 : dt::f32;
	const memory::desc wAny({y.c, length}, wType, tag::any), bDesc({y.c}, bType, tag::x);
	dnnl::inner_product_forward::primitive_desc pd(
		dnnl::inner_product_forward::desc(dnnl::prop_kind::forward_inference, flat.get_desc(), wAny, bDesc,
	                                      dst.get_desc()),
		int8 ? Int8Attr(op, HeldOf(x), HeldOf(y)) : ReluAttr(op.relu), engine_);
	memory w = weights(pd.weights_desc(), memory::desc({y.c, length}, wType, tag::oi),
	                   int8 ? static_cast<const void*>(op.qweights.data()) : op.weights.data());
	memory b = weights(bDesc, bDesc, int8 ? static_cast<const void*>(op.qbias.data()) : op.bias.data());
	steps_.push_back({dnnl::inner_product_forward(pd),
	                  {{DNNL_ARG_SRC, flat}, {DNNL_ARG_WEIGHTS, w}, {DNNL_ARG_BIAS, b}, {DNNL_ARG_DST, dst}}});
}

// An 8-bit operation runs in 8 bits where oneDNN has the kernel for its values' zero points;
// otherwise between float copies.
bool OnednnBackend::runsInt8(const NetOp& op) const
{
	if (!op.quantized(shapes_))
		return false;
	bool zeroPointsFree = held(op.output).zeroPoint == 0;
	for (int v : op.inputs)
		zeroPointsFree = zeroPointsFree && held(v).zeroPoint == 0;
	switch (op.kind) {
	case NetOp::kConv:
	case NetOp::kConvTranspose:
	case NetOp::kUpsample: return true;
	case NetOp::kGlobalAveragePool: return shapes_[size_t(op.inputs[0])].quant == shapes_[size_t(op.output)].quant;
	case NetOp::kAdd:
	case NetOp::kRelu:
	case NetOp::kDense: return zeroPointsFree;
	}
	return false;
}

void OnednnBackend::add(const NetOp& op)
{
	const NetShape& x = shapes_[size_t(op.inputs[0])];
	const NetShape& y = shapes_[size_t(op.output)];
	const bool int8 = runsInt8(op);
	const memory& src = int8 ? value(op.inputs[0]) : floatOf(op.inputs[0]);
	const memory& other = op.inputs.size() < 2 ? src : int8 ? value(op.inputs[1]) : floatOf(op.inputs[1]);
	// A float result of an 8-bit operation is quantized into its value after it.
	const bool requantize = !int8 && op.quantized(shapes_);
	memory dst =
		requantize
			? memory(memory::desc(value(op.output).get_desc().dims(), dt::f32, y.flat ? tag::nc : tag::nhwc), engine_)
			: value(op.output);
	switch (op.kind) {
	case NetOp::kConv: convolution(op, x, y, false, src, dst); break;
	case NetOp::kConvTranspose: convolution(op, x, y, true, src, dst); break;
	case NetOp::kUpsample: upsample(src, dst); break;
	case NetOp::kAdd: binaryAdd(op, src, other, dst); break;
	case NetOp::kRelu: relu(src, dst); break;
	case NetOp::kGlobalAveragePool: globalAveragePool(op, x, src, dst); break;
	case NetOp::kDense: dense(op, x, y, src, dst); break;
	}
	if (requantize) {
		constants_.push_back(dst);
		reorder(dst, value(op.output), 1.0f / held(op.output).scale, 0, held(op.output).zeroPoint);
	}
}

void OnednnBackend::execute()
{
	for (auto& step : steps_)
		step.first.execute(stream_, step.second);
	stream_.wait();
}

bool OnednnBackend::build(const NetGraph& g, int threads, std::string& error)
{
	threads_ = threads;
	shapes_ = g.values;
	input_ = g.input;
	outputValues_ = g.outputs;
	// Primitives size their work for the thread count at creation and run with that many.
	omp_set_num_threads(threads_);
	try {
		for (const NetShape& s : g.values)
			values_.emplace_back(ValueDesc(s), engine_);
		floatCopies_.resize(g.values.size());
		for (const NetOp& op : g.ops)
			add(op);
		// The first execution sets up oneDNN's and OpenMP's own state (hundreds of milliseconds):
		// paid at load rather than by the first frame.
		const memory& in = value(input_);
		std::fill_n(static_cast<uint8_t*>(in.get_data_handle()), in.get_desc().get_size(), uint8_t(0));
		execute();
	} catch (const dnnl::error& e) {
		error = "oneDNN refuses the graph: " + Describe(e);
		return false;
	}
	return true;
}

bool OnednnBackend::run(std::string& error)
{
	omp_set_num_threads(threads_);
	try {
		execute();
	} catch (const dnnl::error& e) {
		error = "oneDNN could not run the graph: " + Describe(e);
		return false;
	}
	return true;
}

bool Available()
{
	return true;
}

std::unique_ptr<Backend> Create(const BackendSource& source, const BackendConfig& config, std::string& error)
{
	auto backend = std::make_unique<OnednnBackend>();
	if (!backend->build(*source.graph, config.threads, error))
		return nullptr;
	return backend;
}

} // namespace

extern const BackendEntry kOnednnBackend = {BackendKind::kOnednn, "onednn", true, &Available, nullptr, &Create};

} // namespace pmnn
