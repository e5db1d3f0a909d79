// SPDX-License-Identifier: Apache-2.0
// The network as a list of oneDNN primitives over (N, H, W, C) buffers, the container's own byte
// order; the primitives choose their weights' layout, reordered once at load. oneDNN threads
// with OpenMP, whose thread count belongs to the calling thread, so each run sets it.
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

dnnl::primitive_attr ReluAttr(bool relu)
{
	dnnl::primitive_attr attr;
	if (relu) {
		dnnl::post_ops ops;
		ops.append_eltwise(1.0f, dnnl::algorithm::eltwise_relu, 0.0f, 0.0f);
		attr.set_post_ops(ops);
	}
	return attr;
}

memory::desc ValueDesc(const NetShape& s)
{
	if (s.flat)
		return memory::desc({s.n, s.c}, dt::f32, tag::nc);
	return memory::desc({s.n, s.c, s.h, s.w}, dt::f32, tag::nhwc);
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
	void add(const NetOp& op, const NetGraph& g);
	// One function per operation kind; each appends its primitive.
	void convolution(const NetOp& op, const NetShape& x, const NetShape& y, bool transposed);
	void upsample(const NetOp& op);
	void binaryAdd(const NetOp& op);
	void relu(const NetOp& op);
	void globalAveragePool(const NetOp& op, const NetShape& x);
	void dense(const NetOp& op, const NetShape& x, const NetShape& y);
	// Constant weights in the primitive's chosen layout.
	memory weights(const memory::desc& wanted, const memory::desc& given, const std::vector<float>& data);
	memory& value(int v) { return values_[size_t(v)]; }
	void execute();
	IoBuffer buffer(int v)
	{
		const NetShape& s = shapes_[size_t(v)];
		return IoBuffer{static_cast<float*>(value(v).get_data_handle()), Layout::kNhwc, s.n, s.c, s.h, s.w};
	}

	dnnl::engine engine_;
	dnnl::stream stream_;
	int threads_ = 0;
	std::vector<NetShape> shapes_;
	std::vector<memory> values_;
	std::vector<memory> constants_;
	std::vector<std::pair<dnnl::primitive, Args>> steps_;
	int input_ = -1;
	std::vector<int> outputValues_;
};

memory OnednnBackend::weights(const memory::desc& wanted, const memory::desc& given, const std::vector<float>& data)
{
	memory user(given, engine_, const_cast<float*>(data.data()));
	memory w(wanted, engine_);
	dnnl::reorder(user, w).execute(stream_, user, w);
	stream_.wait();
	constants_.push_back(w);
	return w;
}

void OnednnBackend::convolution(const NetOp& op, const NetShape& x, const NetShape& y, bool transposed)
{
	const memory::dims strides{op.strideH, op.strideW}, padL{op.padTop, op.padLeft}, padR{op.padBottom, op.padRight};
	const memory::dims dilates{op.dilationH - 1, op.dilationW - 1};
	const memory::dims wdims{y.c, x.c, op.kernelH, op.kernelW};
	const memory::desc wAny(wdims, dt::f32, tag::any), bDesc({y.c}, dt::f32, tag::x);
	const memory::desc src = value(op.inputs[0]).get_desc(), dst = value(op.output).get_desc();
	memory::desc wWanted;
	dnnl::primitive p;
	if (transposed) {
		dnnl::deconvolution_forward::primitive_desc pd(
			dnnl::deconvolution_forward::desc(dnnl::prop_kind::forward_inference, dnnl::algorithm::deconvolution_direct, src,
			                                  wAny, bDesc, dst, strides, dilates, padL, padR),
			ReluAttr(op.relu), engine_);
		wWanted = pd.weights_desc();
		p = dnnl::deconvolution_forward(pd);
	} else {
		dnnl::convolution_forward::primitive_desc pd(
			dnnl::convolution_forward::desc(dnnl::prop_kind::forward_inference, dnnl::algorithm::convolution_direct, src,
			                                wAny, bDesc, dst, strides, dilates, padL, padR),
			ReluAttr(op.relu), engine_);
		wWanted = pd.weights_desc();
		p = dnnl::convolution_forward(pd);
	}
	// ONNX keeps a transposed convolution's weights as (I, O, kH, kW).
	memory w = weights(wWanted, memory::desc(wdims, dt::f32, transposed ? tag::iohw : tag::oihw), op.weights);
	memory b = weights(bDesc, bDesc, op.bias);
	steps_.push_back(
		{p, {{DNNL_ARG_SRC, value(op.inputs[0])}, {DNNL_ARG_WEIGHTS, w}, {DNNL_ARG_BIAS, b}, {DNNL_ARG_DST, value(op.output)}}});
}

void OnednnBackend::upsample(const NetOp& op)
{
	memory& src = value(op.inputs[0]);
	memory& dst = value(op.output);
	dnnl::resampling_forward::primitive_desc pd(
		dnnl::resampling_forward::desc(dnnl::prop_kind::forward_inference, dnnl::algorithm::resampling_nearest,
		                               src.get_desc(), dst.get_desc()),
		engine_);
	steps_.push_back({dnnl::resampling_forward(pd), {{DNNL_ARG_SRC, src}, {DNNL_ARG_DST, dst}}});
}

void OnednnBackend::binaryAdd(const NetOp& op)
{
	memory& src = value(op.inputs[0]);
	memory& other = value(op.inputs[1]);
	memory& dst = value(op.output);
	dnnl::binary::primitive_desc pd(
		dnnl::binary::desc(dnnl::algorithm::binary_add, src.get_desc(), other.get_desc(), dst.get_desc()),
		ReluAttr(op.relu), engine_);
	steps_.push_back({dnnl::binary(pd), {{DNNL_ARG_SRC_0, src}, {DNNL_ARG_SRC_1, other}, {DNNL_ARG_DST, dst}}});
}

void OnednnBackend::relu(const NetOp& op)
{
	memory& src = value(op.inputs[0]);
	dnnl::eltwise_forward::primitive_desc pd(
		dnnl::eltwise_forward::desc(dnnl::prop_kind::forward_inference, dnnl::algorithm::eltwise_relu, src.get_desc(),
		                            0.0f, 0.0f),
		engine_);
	steps_.push_back({dnnl::eltwise_forward(pd), {{DNNL_ARG_SRC, src}, {DNNL_ARG_DST, value(op.output)}}});
}

void OnednnBackend::globalAveragePool(const NetOp& op, const NetShape& x)
{
	memory& src = value(op.inputs[0]);
	memory& dst = value(op.output);
	dnnl::pooling_forward::primitive_desc pd(
		dnnl::pooling_forward::desc(dnnl::prop_kind::forward_inference, dnnl::algorithm::pooling_avg_exclude_padding,
		                            src.get_desc(), dst.get_desc(), {1, 1}, {x.h, x.w}, {0, 0}, {0, 0}),
		ReluAttr(op.relu), engine_);
	steps_.push_back({dnnl::pooling_forward(pd), {{DNNL_ARG_SRC, src}, {DNNL_ARG_DST, dst}}});
}

void OnednnBackend::dense(const NetOp& op, const NetShape& x, const NetShape& y)
{
	// The input's (N, H, W, C) bytes read as (N, H * W * C): the graph flattened it (see Flatten).
	const memory::dim length = memory::dim(x.elements()) / x.n;
	memory flat(memory::desc({x.n, length}, dt::f32, tag::nc), engine_, value(op.inputs[0]).get_data_handle());
	constants_.push_back(flat);
	const memory::desc wAny({y.c, length}, dt::f32, tag::any), bDesc({y.c}, dt::f32, tag::x);
	memory& dst = value(op.output);
	dnnl::inner_product_forward::primitive_desc pd(
		dnnl::inner_product_forward::desc(dnnl::prop_kind::forward_inference, flat.get_desc(), wAny, bDesc, dst.get_desc()),
		ReluAttr(op.relu), engine_);
	memory w = weights(pd.weights_desc(), memory::desc({y.c, length}, dt::f32, tag::oi), op.weights);
	memory b = weights(bDesc, bDesc, op.bias);
	steps_.push_back(
		{dnnl::inner_product_forward(pd), {{DNNL_ARG_SRC, flat}, {DNNL_ARG_WEIGHTS, w}, {DNNL_ARG_BIAS, b}, {DNNL_ARG_DST, dst}}});
}

void OnednnBackend::add(const NetOp& op, const NetGraph& g)
{
	const NetShape& x = g.values[size_t(op.inputs[0])];
	const NetShape& y = g.values[size_t(op.output)];
	switch (op.kind) {
	case NetOp::kConv: convolution(op, x, y, false); break;
	case NetOp::kConvTranspose: convolution(op, x, y, true); break;
	case NetOp::kUpsample: upsample(op); break;
	case NetOp::kAdd: binaryAdd(op); break;
	case NetOp::kRelu: relu(op); break;
	case NetOp::kGlobalAveragePool: globalAveragePool(op, x); break;
	case NetOp::kDense: dense(op, x, y); break;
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
		for (const NetOp& op : g.ops)
			add(op, g);
		// The first execution sets up oneDNN's and OpenMP's own state (hundreds of milliseconds):
		// paid at load rather than by the first frame.
		std::fill_n(static_cast<float*>(value(input_).get_data_handle()), g.values[size_t(input_)].elements(), 0.0f);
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
