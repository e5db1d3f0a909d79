// SPDX-License-Identifier: Apache-2.0
// The network as one XNNPACK subgraph in (N, H, W, C) layout, the container's own byte order, so
// input and output need no transposition. Weights are reordered once at load. 8-bit values are
// XNNPACK's signed ones (qint8); convolutions take per-channel weights (qcint8), transposed
// convolutions and fully connected layers one scale for all (otherwise they run in float).
#include "AdapterLog.h"
#include "BackendConfig.h"
#include "NetGraph.h"

#include <pthreadpool.h>
#include <xnnpack.h>

#include <limits>
#include <memory>

namespace pmnn {

namespace {

// Turns a NetGraph into one XNNPACK runtime and runs it on buffers that the backend owns. build()
// creates the subgraph, defines a tensor for each value, adds the operations in graph order and
// binds the buffers; then it drops the subgraph and the graph pointer, so the defining methods
// work only during build(). Afterwards a caller fills the memory behind input(), calls run() and
// reads output(k). An operation that cannot run in 8 bits is placed between conversion nodes,
// which ends() and defineOp() add around it. Failures travel up as a status or false, with the
// text written by Succeeded().
const float kInf = std::numeric_limits<float>::infinity();

const char* StatusName(xnn_status status)
{
	switch (status) {
	case xnn_status_success: return "xnn_status_success";
	case xnn_status_uninitialized: return "xnn_status_uninitialized";
	case xnn_status_invalid_parameter: return "xnn_status_invalid_parameter";
	case xnn_status_invalid_state: return "xnn_status_invalid_state";
	case xnn_status_unsupported_parameter: return "xnn_status_unsupported_parameter";
	case xnn_status_unsupported_hardware: return "xnn_status_unsupported_hardware";
	case xnn_status_out_of_memory: return "xnn_status_out_of_memory";
	}
	return "an unknown xnn_status";
}

// True on success, else false with what failed and the status's name.
bool Succeeded(xnn_status status, const std::string& what, std::string& error)
{
	if (status == xnn_status_success)
		return true;
	error = what + " (" + StatusName(status) + ")";
	return false;
}

// The local static makes the first call initialize XNNPACK, even with several threads calling, and
// keeps the result: after a failure, Available() and later builds get the same status without
// another attempt.
xnn_status InitializeOnce()
{
	static const xnn_status status = xnn_initialize(nullptr);
	return status;
}

// A deleter has no error string to fill, so a failed deletion can only be logged. unique_ptr does
// not call it for a null pointer.
struct SubgraphDeleter
{
	void operator()(xnn_subgraph* s) const
	{
		if (xnn_status status = xnn_delete_subgraph(s); status != xnn_status_success)
			LogError("XNNPACK cannot delete a subgraph (%s)", StatusName(status));
	}
};
struct RuntimeDeleter
{
	void operator()(xnn_runtime* r) const
	{
		if (xnn_status status = xnn_delete_runtime(r); status != xnn_status_success)
			LogError("XNNPACK cannot delete a runtime (%s)", StatusName(status));
	}
};

// XNNPACK holds an 8-bit value as signed integers: the file's unsigned zero point less 128.
int32_t SignedZeroPoint(const NetShape& s)
{
	// File zero point 0 becomes -128 and 128 becomes 0. The stored values shift by the same 128,
	// so the scale stays as it is.
	return s.quant.zeroPoint - 128;
}

size_t ElementSize(const NetShape& s)
{
	return s.quant.quantized() ? 1 : sizeof(float);
}

// A view that owns nothing: it points into the given vector and is valid until that vector is
// resized or destroyed. For a float value the element type and quantization stay as IoBuffer
// initializes them.
IoBuffer Buffer(std::vector<uint8_t>& bytes, const NetShape& s)
{
	IoBuffer b{bytes.data(), Layout::kNhwc, s.n, s.c, s.h, s.w};
	if (s.quant.quantized()) {
		b.element = Element::kInt8;
		b.scale = s.quant.scale;
		b.zeroPoint = SignedZeroPoint(s);
	}
	return b;
}

std::vector<size_t> Dims(const NetShape& s)
{
	// A flat value has two dimensions and its height and width are left out; dense() relies on the
	// same flag to decide whether its input must be reshaped.
	if (s.flat)
		return {size_t(s.n), size_t(s.c)};
	return {size_t(s.n), size_t(s.h), size_t(s.w), size_t(s.c)};
}

// (O, I, kH, kW) or, transposed, (I, O, kH, kW) to XNNPACK's (O, kH, kW, I).
template <typename T>
std::vector<T> Ohwi(const std::vector<T>& weights, const NetOp& op, size_t in, size_t out, bool transposed)
{
	const size_t kh = size_t(op.kernelH), kw = size_t(op.kernelW);
	std::vector<T> w(weights.size());
	for (size_t o = 0; o < out; ++o)
		for (size_t i = 0; i < in; ++i)
			for (size_t y = 0; y < kh; ++y)
				for (size_t x = 0; x < kw; ++x) {
					// With 2 inputs, 3 outputs and a 2 x 2 kernel, the weight for o = 1, i = 0, y
					// = 0, x = 1 goes to place 10; it comes from place 9 in (O, I, kH, kW) and
					// from place 5 in the transposed order.
					const size_t from =
						transposed ? ((i * out + o) * kh + y) * kw + x : ((o * in + i) * kh + y) * kw + x;
					w[((o * kh + y) * kw + x) * in + i] = weights[from];
				}
	return w;
}

// XNNPACK's transposed convolutions and fully connected layers take one scale for all weights.
bool OneScale(const NetOp& op)
{
	// The comparison is exact, so scales that differ in the last bit count as different. An empty
	// list passes; ends() therefore also asks whether the operation is quantized.
	for (float s : op.weightScales)
		if (s != op.weightScales[0])
			return false;
	return true;
}

// Where an operation reads and writes: the values' own tensors, or float copies around an
// operation that runs in float.
struct Ends
{
	// ends() fills one slot for each input, so an operation may have at most two; only add() reads
	// the second.
	uint32_t in[2] = {XNN_INVALID_VALUE_ID, XNN_INVALID_VALUE_ID};
	uint32_t out = XNN_INVALID_VALUE_ID;
	// Says how the operation runs, not what its values are: it is false for a quantized operation
	// that falls back to float.
	bool int8 = false;
};

class XnnpackBackend : public Backend
{
public:
	bool build(const NetGraph& g, pthreadpool* pool, std::string& error);
	IoBuffer input() override { return Buffer(input_, inputShape_); }
	bool run(std::string& error) override;
	IoBuffer output(size_t k) override { return Buffer(results_[k], outputShapes_[k]); }

private:
	bool defineValues(std::string& error);
	bool defineOp(const NetOp& op, std::string& error);
	xnn_status ends(const NetOp& op, Ends& e);
	xnn_status floatOf(int value, uint32_t& id);
	// One function per operation kind; each returns XNNPACK's status.
	xnn_status convolution(const NetOp& op, const NetShape& x, const NetShape& y, const Ends& e);
	xnn_status deconvolution(const NetOp& op, const NetShape& x, const NetShape& y, const Ends& e);
	xnn_status upsample(const NetOp& op, const NetShape& x, const Ends& e);
	xnn_status add(const NetOp& op, const Ends& e);
	xnn_status relu(const Ends& e);
	xnn_status globalAveragePool(const NetOp& op, const Ends& e);
	xnn_status dense(const NetOp& op, const NetShape& x, const NetShape& y, const Ends& e);
	// Weights and biases, float or as the graph's integers.
	xnn_status weightsAndBias(const NetOp& op, const NetShape& x, std::vector<size_t> dims, bool transposed, bool int8,
	                          uint32_t& w, uint32_t& b);
	template <typename T>
	const T* keep(std::vector<T> data);
	xnn_status staticFloat(std::vector<size_t> dims, std::vector<float> data, uint32_t& tensor);
	xnn_status staticInt8(std::vector<size_t> dims, std::vector<int8_t> data, float scale, uint32_t& tensor);
	bool setUp(pthreadpool* pool, std::string& error);
	uint32_t id(int value) const { return ids_[size_t(value)]; }
	const NetShape& shape(int value) const { return g_->values[size_t(value)]; }
	// A fused ReLU is only a lower bound on the operation's output. The bound is a real number for
	// 8-bit tensors too: XNNPACK maps it through the output's quantization, where 0.0 becomes the
	// zero point.
	float low(const NetOp& op) const { return op.relu ? 0.0f : -kInf; }

	// Borrowed from the caller and set only while build() works; shape() and the defining methods
	// need it.
	const NetGraph* g_ = nullptr;
	std::unique_ptr<xnn_subgraph, SubgraphDeleter> subgraph_;
	// XNNPACK's tensor id for each graph value, by value index; defineValues() fills it before an
	// operation looks one up.
	std::vector<uint32_t> ids_;
	std::vector<uint32_t> floatIds_; // float copies of 8-bit values, made for the first float reader
	// Static tensors and channel scales stay alive as long as the runtime that may read them.
	std::vector<std::shared_ptr<void>> statics_;
	// Copies of the graph's shapes, because input() and output() are called when the graph may be
	// gone.
	NetShape inputShape_;
	std::vector<NetShape> outputShapes_;
	std::vector<uint8_t> input_;
	std::vector<std::vector<uint8_t>> results_;
	// Declared last so that it is destroyed first: the runtime has pointers into statics_, input_
	// and results_, which must outlive it.
	std::unique_ptr<xnn_runtime, RuntimeDeleter> runtime_;
};

template <typename T>
const T* XnnpackBackend::keep(std::vector<T> data)
{
	// The vector moves into a heap object of its own, so the returned pointer stays valid when
	// statics_ grows. shared_ptr<void> remembers the real type and frees each kind of vector
	// correctly.
	auto kept = std::make_shared<std::vector<T>>(std::move(data));
	statics_.push_back(kept);
	return kept->data();
}

xnn_status XnnpackBackend::staticFloat(std::vector<size_t> dims, std::vector<float> data, uint32_t& tensor)
{
	// Non-null data makes the tensor a constant. XNNPACK keeps the data pointer instead of copying
	// the values, hence keep(); the dimensions are copied, so a local vector will do for them.
	return xnn_define_tensor_value(subgraph_.get(), xnn_datatype_fp32, dims.size(), dims.data(), keep(std::move(data)),
	                               XNN_INVALID_VALUE_ID, 0, &tensor);
}

xnn_status XnnpackBackend::staticInt8(std::vector<size_t> dims, std::vector<int8_t> data, float scale, uint32_t& tensor)
{
	// Zero point 0 matches WeightInteger(), which rounds w / scale without an offset.
	return xnn_define_quantized_tensor_value(subgraph_.get(), xnn_datatype_qint8, 0, scale, dims.size(), dims.data(),
	                                         keep(std::move(data)), XNN_INVALID_VALUE_ID, 0, &tensor);
}

// A float copy of an 8-bit value, converted right where the first float operation reads it.
xnn_status XnnpackBackend::floatOf(int value, uint32_t& tensor)
{
	tensor = id(value);
	if (!shape(value).quant.quantized())
		return xnn_status_success;
	// A reference into the table, so the id XNNPACK writes is remembered: a second float reader of
	// the same value gets this tensor without another conversion node.
	uint32_t& copy = floatIds_[size_t(value)];
	if (copy == XNN_INVALID_VALUE_ID) {
		const std::vector<size_t> dims = Dims(shape(value));
		xnn_status status = xnn_define_tensor_value(subgraph_.get(), xnn_datatype_fp32, dims.size(), dims.data(),
		                                            nullptr, XNN_INVALID_VALUE_ID, 0, &copy);
		if (status == xnn_status_success)
			status = xnn_define_convert(subgraph_.get(), id(value), copy, 0);
		if (status != xnn_status_success)
			return status;
	}
	tensor = copy;
	return xnn_status_success;
}

// An 8-bit operation runs on the values' own tensors when XNNPACK has it in 8 bits; otherwise it
// runs in float between float copies, its result converted into the 8-bit value after it.
xnn_status XnnpackBackend::ends(const NetOp& op, Ends& e)
{
	// Only these two kinds depend on their scales: a Dense with scales 0.1 and 0.2 runs in float,
	// while a Conv with the same scales stays in 8 bits.
	const bool weightsFit = (op.kind != NetOp::kConvTranspose && op.kind != NetOp::kDense) || OneScale(op);
	e.int8 = op.quantized(g_->values) && weightsFit;
	for (size_t i = 0; i < op.inputs.size(); ++i) {
		e.in[i] = id(op.inputs[i]);
		// floatOf() may add a conversion node, which has to stand in the subgraph before the
		// operation that reads its result. A value that is already float keeps its own id.
		if (!e.int8)
			if (xnn_status status = floatOf(op.inputs[i], e.in[i]); status != xnn_status_success)
				return status;
	}
	e.out = id(op.output);
	if (e.int8 || !op.quantized(g_->values))
		return xnn_status_success;
	// The fallback needs a float tensor for its result. Its id differs from the value's own, and
	// by that difference defineOp() knows that a conversion back must follow.
	const std::vector<size_t> dims = Dims(shape(op.output));
	return xnn_define_tensor_value(subgraph_.get(), xnn_datatype_fp32, dims.size(), dims.data(), nullptr,
	                               XNN_INVALID_VALUE_ID, 0, &e.out);
}

xnn_status XnnpackBackend::weightsAndBias(const NetOp& op, const NetShape& x, std::vector<size_t> dims, bool transposed,
                                          bool int8, uint32_t& w, uint32_t& b)
{
	// The channel counts are read back from the target dimensions, (O, kH, kW, I) for images and
	// (O, I) for Dense. Dense weights are already in that order and are used unchanged.
	const size_t out = dims[0], in = op.kind == NetOp::kDense ? dims[1] : dims[3];
	const bool image = op.kind != NetOp::kDense;
	// This also serves quantized operations that fall back: Integers() leaves the float weights
	// and biases in place beside the integers.
	if (!int8) {
		xnn_status status = staticFloat(dims, image ? Ohwi(op.weights, op, in, out, transposed) : op.weights, w);
		return status != xnn_status_success ? status : staticFloat({out}, op.bias, b);
	}
	std::vector<int8_t> weights = image ? Ohwi(op.qweights, op, in, out, transposed) : op.qweights;
	std::vector<float> biasScales(out);
	// The bias scale has to be the unit BiasInteger() divided by, input scale times weight scale;
	// with another one the integers would stand for different biases.
	for (size_t c = 0; c < out; ++c)
		biasScales[c] = x.quant.scale * op.weightScales[c];
	const size_t biasDims[1] = {out};
	xnn_status status;
	// The channel dimension is 0 because Ohwi() puts the output channels first. The scale arrays
	// go through keep() as well, since XNNPACK holds pointers to them as it does to the data.
	if (op.kind == NetOp::kConv) {
		status = xnn_define_channelwise_quantized_tensor_value(subgraph_.get(), xnn_datatype_qcint8,
		                                                       keep(op.weightScales), dims.size(), 0, dims.data(),
		                                                       keep(std::move(weights)), XNN_INVALID_VALUE_ID, 0, &w);
		if (status == xnn_status_success)
			status = xnn_define_channelwise_quantized_tensor_value(subgraph_.get(), xnn_datatype_qcint32,
			                                                       keep(biasScales), 1, 0, biasDims, keep(op.qbias),
			                                                       XNN_INVALID_VALUE_ID, 0, &b);
		return status;
	}
	// ends() lets these kinds run in 8 bits only if OneScale() holds, so the first weight scale,
	// and with it the first bias scale, is valid for every channel.
	status = staticInt8(dims, std::move(weights), op.weightScales[0], w);
	if (status == xnn_status_success)
		status = xnn_define_quantized_tensor_value(subgraph_.get(), xnn_datatype_qint32, 0, biasScales[0], 1, biasDims,
		                                           keep(op.qbias), XNN_INVALID_VALUE_ID, 0, &b);
	return status;
}

xnn_status XnnpackBackend::convolution(const NetOp& op, const NetShape& x, const NetShape& y, const Ends& e)
{
	uint32_t w = XNN_INVALID_VALUE_ID, b = XNN_INVALID_VALUE_ID;
	xnn_status status =
		weightsAndBias(op, x, {size_t(y.c), size_t(op.kernelH), size_t(op.kernelW), size_t(x.c)}, false, e.int8, w, b);
	if (status != xnn_status_success)
		return status;
	// The 1 after the dilations is the group count: each output channel reads all input channels.
	// XNNPACK takes the paddings clockwise from the top, not in top, left, bottom, right order.
	return xnn_define_convolution_2d(
		subgraph_.get(), uint32_t(op.padTop), uint32_t(op.padRight), uint32_t(op.padBottom), uint32_t(op.padLeft),
		uint32_t(op.kernelH), uint32_t(op.kernelW), uint32_t(op.strideH), uint32_t(op.strideW), uint32_t(op.dilationH),
		uint32_t(op.dilationW), 1, size_t(x.c), size_t(y.c), low(op), kInf, e.in[0], w, b, e.out, 0);
}

xnn_status XnnpackBackend::deconvolution(const NetOp& op, const NetShape& x, const NetShape& y, const Ends& e)
{
	uint32_t w = XNN_INVALID_VALUE_ID, b = XNN_INVALID_VALUE_ID;
	// The target dimensions are those of a convolution; the true only tells Ohwi() that the source
	// has its input channels first.
	xnn_status status =
		weightsAndBias(op, x, {size_t(y.c), size_t(op.kernelH), size_t(op.kernelW), size_t(x.c)}, true, e.int8, w, b);
	if (status != xnn_status_success)
		return status;
	// The two zeros after the paddings are extra output rows and columns. The size then follows
	// from the rest: height 4, kernel 4, stride 2 and padding 1 on both sides give 2 * 3 + 4 - 2 =
	// 8.
	return xnn_define_deconvolution_2d(
		subgraph_.get(), uint32_t(op.padTop), uint32_t(op.padRight), uint32_t(op.padBottom), uint32_t(op.padLeft), 0, 0,
		uint32_t(op.kernelH), uint32_t(op.kernelW), uint32_t(op.strideH), uint32_t(op.strideW), uint32_t(op.dilationH),
		uint32_t(op.dilationW), 1, size_t(x.c), size_t(y.c), low(op), kInf, e.in[0], w, b, e.out, 0);
}

// Nearest enlargement by f: a per-channel transposed convolution, f x f kernel of ones, stride f;
// every output is one input value times 1, so exact (in 8 bits 127 at scale 1/127, requantized
// to the same quantization).
xnn_status XnnpackBackend::upsample(const NetOp& op, const NetShape& x, const Ends& e)
{
	const size_t f = size_t(op.factor);
	// The last dimension is 1 because each channel is a group of its own, with one input and one
	// output.
	const std::vector<size_t> dims{size_t(x.c), f, f, 1};
	uint32_t w = XNN_INVALID_VALUE_ID;
	xnn_status status = e.int8 ? staticInt8(dims, std::vector<int8_t>(size_t(x.c) * f * f, 127), 1.0f / 127.0f, w)
	                           : staticFloat(dims, std::vector<float>(size_t(x.c) * f * f, 1.0f), w);
	if (status != xnn_status_success)
		return status;
	// Stride equals kernel size, so the copies neither overlap nor leave gaps: with f = 2, input
	// row 1 fills output rows 2 and 3. There is no bias, and the infinite bounds leave the values
	// unclamped.
	return xnn_define_deconvolution_2d(subgraph_.get(), 0, 0, 0, 0, 0, 0, uint32_t(f), uint32_t(f), uint32_t(f),
	                                   uint32_t(f), 1, 1, uint32_t(x.c), 1, 1, -kInf, kInf, e.in[0], w,
	                                   XNN_INVALID_VALUE_ID, e.out, 0);
}

xnn_status XnnpackBackend::add(const NetOp& op, const Ends& e)
{
	return xnn_define_add2(subgraph_.get(), low(op), kInf, e.in[0], e.in[1], e.out, 0);
}

xnn_status XnnpackBackend::relu(const Ends& e)
{
	// A ReLU that stands alone in the graph; one fused into another operation arrives there
	// through low().
	return xnn_define_clamp(subgraph_.get(), 0.0f, kInf, e.in[0], e.out, 0);
}

xnn_status XnnpackBackend::globalAveragePool(const NetOp& op, const Ends& e)
{
	return xnn_define_global_average_pooling_2d(subgraph_.get(), low(op), kInf, e.in[0], e.out, 0);
}

xnn_status XnnpackBackend::dense(const NetOp& op, const NetShape& x, const NetShape& y, const Ends& e)
{
	uint32_t w = XNN_INVALID_VALUE_ID, b = XNN_INVALID_VALUE_ID;
	// The weights need one column for each element of a single batch entry: an input of (1, 1, 1,
	// 512) gives 512.
	xnn_status status = weightsAndBias(op, x, {size_t(y.c), x.elements() / size_t(x.n)}, false, e.int8, w, b);
	if (status != xnn_status_success)
		return status;
	// The flag makes XNNPACK treat a four-dimensional input as (batch, elements); a flat one
	// already has that form.
	return xnn_define_fully_connected(subgraph_.get(), low(op), kInf, e.in[0], w, b, e.out,
	                                  x.flat ? 0 : XNN_FLAG_TENSORFLOW_RESHAPE_2D);
}

bool XnnpackBackend::defineOp(const NetOp& op, std::string& error)
{
	const NetShape& x = shape(op.inputs[0]);
	const NetShape& y = shape(op.output);
	Ends e;
	// Comes before the switch because it settles which tensors the operation uses and adds the
	// input conversions ahead of it.
	xnn_status status = ends(op, e);
	if (status == xnn_status_success) {
		switch (op.kind) {
		case NetOp::kConv: status = convolution(op, x, y, e); break;
		case NetOp::kConvTranspose: status = deconvolution(op, x, y, e); break;
		case NetOp::kUpsample: status = upsample(op, x, e); break;
		case NetOp::kAdd: status = add(op, e); break;
		case NetOp::kRelu: status = relu(e); break;
		case NetOp::kGlobalAveragePool: status = globalAveragePool(op, e); break;
		case NetOp::kDense: status = dense(op, x, y, e); break;
		}
	}
	// A float result of an 8-bit operation, quantized into its value.
	if (status == xnn_status_success && e.out != id(op.output))
		status = xnn_define_convert(subgraph_.get(), e.out, id(op.output), 0);
	// A failed conversion around the operation is reported under the operation's name too. "8-bit"
	// appears only if it was to run on the 8-bit tensors, not for a fallback to float.
	return Succeeded(status,
	                 std::string("XNNPACK refuses the ") + (e.int8 ? "8-bit " : "") + OpName(op.kind) + " operation "
	                     + op.node,
	                 error);
}

// Every value of the graph; the input is external value 0, output k external value k + 1.
bool XnnpackBackend::defineValues(std::string& error)
{
	const std::vector<NetShape>& values = g_->values;
	ids_.assign(values.size(), XNN_INVALID_VALUE_ID);
	floatIds_.assign(values.size(), XNN_INVALID_VALUE_ID);
	for (size_t v = 0; v < values.size(); ++v) {
		const NetShape& s = values[v];
		const std::vector<size_t> dims = Dims(s);
		// Without an external id a tensor is internal and XNNPACK provides its memory; the input
		// and outputs get ids so that setUp() can attach buffers to them.
		uint32_t external = XNN_INVALID_VALUE_ID, flags = 0;
		if (int(v) == g_->input) {
			external = 0;
			flags = XNN_VALUE_FLAG_EXTERNAL_INPUT;
		}
		for (size_t k = 0; k < g_->outputs.size(); ++k)
			if (g_->outputs[k] == int(v)) {
				external = uint32_t(k + 1);
				flags |= XNN_VALUE_FLAG_EXTERNAL_OUTPUT;
			}
		const xnn_status status =
			s.quant.quantized() ? xnn_define_quantized_tensor_value(subgraph_.get(), xnn_datatype_qint8,
		                                                            SignedZeroPoint(s), s.quant.scale, dims.size(),
		                                                            dims.data(), nullptr, external, flags, &ids_[v])
								: xnn_define_tensor_value(subgraph_.get(), xnn_datatype_fp32, dims.size(), dims.data(),
		                                                  nullptr, external, flags, &ids_[v]);
		if (!Succeeded(status, "XNNPACK refuses tensor " + std::to_string(v), error))
			return false;
	}
	return true;
}

bool XnnpackBackend::setUp(pthreadpool* pool, std::string& error)
{
	xnn_runtime* runtime = nullptr;
	if (!Succeeded(xnn_create_runtime_v2(subgraph_.get(), pool, 0, &runtime),
	               "XNNPACK cannot make a runtime for the graph", error))
		return false;
	// Owned from here on, so a failure further down still deletes the runtime.
	runtime_.reset(runtime);
	// The size is in bytes: a (1, 4, 4, 3) value takes 192 as float and 48 in 8 bits.
	input_.assign(inputShape_.elements() * ElementSize(inputShape_), 0);
	// These ids must agree with the ones defineValues() gave out, 0 for the input and k + 1 for
	// output k.
	std::vector<xnn_external_value> external{{0, input_.data()}};
	results_.resize(outputShapes_.size());
	for (size_t k = 0; k < outputShapes_.size(); ++k) {
		results_[k].assign(outputShapes_[k].elements() * ElementSize(outputShapes_[k]), 0);
		external.push_back({uint32_t(k + 1), results_[k].data()});
	}
	// Binds the buffer addresses once for all runs, so input_ and results_ must not be resized
	// afterwards.
	return Succeeded(xnn_setup_runtime(runtime, external.size(), external.data()), "XNNPACK cannot set up the runtime",
	                 error);
}

bool XnnpackBackend::build(const NetGraph& g, pthreadpool* pool, std::string& error)
{
	if (!Succeeded(InitializeOnce(), "XNNPACK does not run on this processor", error))
		return false;
	g_ = &g;
	xnn_subgraph* raw = nullptr;
	// The count reserves the external ids 0 to outputs.size(), which defineValues() then uses.
	if (!Succeeded(xnn_create_subgraph(uint32_t(1 + g.outputs.size()), 0, &raw), "XNNPACK cannot make a subgraph",
	               error))
		return false;
	subgraph_.reset(raw);
	if (!defineValues(error))
		return false;
	// Nodes are added in the graph's order, so an operation must come after those that produce its
	// inputs.
	for (const NetOp& op : g.ops)
		if (!defineOp(op, error))
			return false;
	inputShape_ = g.values[size_t(g.input)];
	for (int v : g.outputs)
		outputShapes_.push_back(g.values[size_t(v)]);
	// The result is held back instead of returned at once, so the cleanup below happens on success
	// and failure alike.
	const bool ready = setUp(pool, error);
	// The runtime keeps what it needs of the subgraph; the graph is the caller's.
	subgraph_.reset();
	g_ = nullptr;
	return ready;
}

bool XnnpackBackend::run(std::string& error)
{
	// Reads the input buffer in place and overwrites the output buffers, so results must be used
	// or copied before the next run.
	return Succeeded(xnn_invoke_runtime(runtime_.get()), "XNNPACK could not run the graph", error);
}

bool Available()
{
	return InitializeOnce() == xnn_status_success;
}

// XNNPACK's workers for the configured threads; none for one thread, which runs on the caller's.
void Prepare(BackendConfig& config)
{
	// The pool lives as long as a copy of this pointer does. The runtime gets only the raw pointer
	// in Create(), so the configuration's pool must outlive the backend.
	if (config.threads != 1)
		config.pool = std::shared_ptr<pthreadpool>(pthreadpool_create(size_t(config.threads)), pthreadpool_destroy);
}

std::unique_ptr<Backend> Create(const BackendSource& source, const BackendConfig& config, std::string& error)
{
	auto backend = std::make_unique<XnnpackBackend>();
	// source.graph must not be null. On failure the half-built backend is destroyed here and the
	// caller gets null with the reason in error.
	if (!backend->build(*source.graph, config.pool.get(), error))
		return nullptr;
	return backend;
}

} // namespace

// A const at namespace scope is private to its source file by default; extern makes this entry
// visible to the others.
extern const BackendEntry kXnnpackBackend = {BackendKind::kXnnpack, "xnnpack", true, &Available, &Prepare, &Create};

} // namespace pmnn
