// SPDX-License-Identifier: Apache-2.0
#include "NetGraph.h"

#include "QuantizedOps.h"

#include <cmath>
#include <map>
#include <set>

namespace pmnn {

namespace {

// Turns a parsed ONNX graph into the list of values and operations that graph-lowering backends
// build from, and refuses what it does not support. Lowering visits the nodes once, in file order,
// with a table from names to computed values or constants; each operator's function checks its
// node, fills a NetOp and passes it to emit, which records it with its output value. Afterwards
// the declared outputs are matched, the quantization entries checked for use, ReLUs folded into
// their producers and the quantized operations prepared. The first failure stops the work with a
// reason and leaves the graph incomplete.
constexpr int kMaxDim = 1 << 16;
constexpr size_t kMaxElements = size_t(1) << 24;

// A name in the graph: a value computed at run time, or a constant tensor.
struct Binding
{
	// Index into NetGraph::values, or -1 for a constant. Each bound name has exactly one of the
	// two fields set, so a negative value is how the code recognises a constant.
	int value = -1;
	const OnnxTensor* constant = nullptr;
};

// Serves a single run: the name table and the set of used weights build up over the nodes and are
// never reset. It keeps references to its arguments, which must outlive it.
class Lowering
{
public:
	Lowering(const OnnxGraph& onnx, const QuantSection& quant, NetGraph& g, std::string& error)
		: onnx_(onnx), quant_(quant), g_(g), error_(error)
	{}

	bool run(const TensorDecl& input, const std::vector<TensorDecl>& outputs);

private:
	// ONNX nodes may be unnamed; messages then identify a node by its first output.
	static std::string label(const OnnxNode& n)
	{
		return n.name.empty() ? n.outputs.empty() ? "" : n.outputs[0] : n.name;
	}
	// Returns false so that a check can report and leave in one expression, as in "return
	// condition || fail(...)".
	bool fail(const OnnxNode& n, const std::string& why)
	{
		error_ = n.opType + " node " + label(n) + ": " + why;
		return false;
	}
	bool node(const OnnxNode& n);
	// One function per operator.
	bool constant(const OnnxNode& n);
	bool conv(const OnnxNode& n) { return convolution(n, false); }
	bool convTranspose(const OnnxNode& n) { return convolution(n, true); }
	bool resize(const OnnxNode& n);
	bool gemm(const OnnxNode& n);
	bool relu(const OnnxNode& n);
	bool globalAveragePool(const OnnxNode& n);
	bool flatten(const OnnxNode& n);
	bool add(const OnnxNode& n);

	bool convolution(const OnnxNode& n, bool transpose);
	bool convInputs(const OnnxNode& n, const NetShape& x, const OnnxTensor* w, const OnnxTensor* b);
	bool convAttributes(const OnnxNode& n, bool transpose);
	bool convWindow(const OnnxNode& n, const OnnxTensor& w, NetOp& op);
	bool nearestModes(const OnnxNode& n);
	bool gemmAttributes(const OnnxNode& n);
	bool onlyInput(const OnnxNode& n, int& value);
	bool noAttributes(const OnnxNode& n);
	bool valueInput(const OnnxNode& n, size_t i, int& value);
	const OnnxTensor* constantInput(const OnnxNode& n, size_t i);
	// The append may reallocate values, so a reference to an element taken before this call must
	// not be used after it. Indices stay valid, which is why operations and names hold those.
	int addValue(const NetShape& s)
	{
		g_.values.push_back(s);
		return int(g_.values.size()) - 1;
	}
	bool bindOutput(const OnnxNode& n, int value);
	bool emit(const OnnxNode& n, NetOp op, NetShape y);
	bool bindInput(const TensorDecl& input);
	bool bindOutputs(const std::vector<TensorDecl>& outputs);
	void foldRelus();
	// The quantization section's entries, by name.
	ValueQuant valueQuant(const std::string& name) const;
	bool weightScales(const OnnxNode& n, int64_t channels, NetOp& op);
	bool allEntriesUsed();

	const OnnxGraph& onnx_;
	const QuantSection& quant_;
	NetGraph& g_;
	std::string& error_;
	// Filled in node order, so a name is visible only to the nodes after its definition. The
	// constants are pointers into onnx_, not copies.
	std::map<std::string, Binding> names_;
	std::set<std::string> quantizedWeights_; // the section's weights that a node runs
};

ValueQuant Lowering::valueQuant(const std::string& name) const
{
	// A name without an entry gets a default ValueQuant, which leaves the tensor in float.
	auto found = quant_.values.find(name);
	return found == quant_.values.end() ? ValueQuant() : found->second;
}

// The scales of the node's weights (input 1), one per output channel, when the section has them.
bool Lowering::weightScales(const OnnxNode& n, int64_t channels, NetOp& op)
{
	// Input 1 must exist here; both callers have already found a constant tensor there.
	auto found = quant_.weights.find(n.inputs[1]);
	// No entry is not an error: the operation just carries no weight scales.
	if (found == quant_.weights.end())
		return true;
	if (found->second.size() != size_t(channels))
		return fail(n, "the quantization gives " + std::to_string(found->second.size()) + " weight scales for "
		                   + std::to_string(channels) + " output channels");
	op.weightScales = found->second;
	// Remembered for allEntriesUsed, which refuses section entries that no node has claimed.
	quantizedWeights_.insert(found->first);
	return true;
}

// Every entry of the section must be something of the graph: a misspelt name would leave a
// tensor float without a word.
bool Lowering::allEntriesUsed()
{
	for (const auto& entry : quant_.values) {
		// Needs the complete name table, so it can run only after every node is lowered. A
		// negative value here means the name belongs to a constant, whose entry would have no
		// computed tensor to apply to.
		auto found = names_.find(entry.first);
		if (found == names_.end() || found->second.value < 0) {
			error_ = "the quantization names " + entry.first + ", which is no computed tensor of the graph";
			return false;
		}
	}
	// Being a name in the graph is not enough for weights: a node must have taken the scales in
	// weightScales.
	for (const auto& entry : quant_.weights)
		if (quantizedWeights_.count(entry.first) == 0) {
			error_ =
				"the quantization names weights " + entry.first + ", which no Conv, ConvTranspose or Gemm node uses";
			return false;
		}
	return true;
}

// An absent attribute yields count copies of the fallback, so absent strides become {1, 1}; one
// that is present must have exactly count entries.
bool Ints(const OnnxNode& n, const char* name, size_t count, std::vector<int64_t>& out, int64_t fallback)
{
	const OnnxAttribute* a = n.find(name);
	if (a == nullptr) {
		out.assign(count, fallback);
		return true;
	}
	out = a->ints;
	return out.size() == count;
}

// Both bounds are included, and an empty list passes.
bool InRange(const std::vector<int64_t>& v, int64_t lo, int64_t hi)
{
	for (int64_t x : v)
		if (x < lo || x > hi)
			return false;
	return true;
}

// Sets value only on success. Since names are bound as nodes are visited, a node that reads a
// later node's output, or its own, is refused here.
bool Lowering::valueInput(const OnnxNode& n, size_t i, int& value)
{
	if (i >= n.inputs.size())
		return fail(n, "input " + std::to_string(i) + " is missing");
	auto found = names_.find(n.inputs[i]);
	if (found == names_.end())
		return fail(n, "input " + n.inputs[i] + " is not defined before the node");
	if (found->second.value < 0)
		return fail(n, "input " + n.inputs[i] + " is a constant, not a computed tensor");
	value = found->second.value;
	return true;
}

// Null covers several cases: the input is absent, left out with an empty name (ONNX's way to skip
// an optional input), unknown, or computed at run time. A caller that must tell them apart has to
// look at the node's inputs itself, as convInputs does for the bias.
const OnnxTensor* Lowering::constantInput(const OnnxNode& n, size_t i)
{
	if (i >= n.inputs.size() || n.inputs[i].empty())
		return nullptr;
	auto found = names_.find(n.inputs[i]);
	return found == names_.end() ? nullptr : found->second.constant;
}

bool Lowering::bindOutput(const OnnxNode& n, int value)
{
	if (n.outputs.size() != 1 || n.outputs[0].empty())
		return fail(n, "one output expected");
	// Initializers and the graph input are in the table too, so a node cannot redefine those
	// either.
	if (names_.count(n.outputs[0]))
		return fail(n, "output " + n.outputs[0] + " is defined twice");
	names_[n.outputs[0]].value = value;
	return true;
}

// The tail of every operator: its output value, the operation, the node's output name.
bool Lowering::emit(const OnnxNode& n, NetOp op, NetShape y)
{
	op.node = label(n);
	// Overwrites whatever quantization came along with the shape: Relu, Resize and Add pass a copy
	// of an input's shape, but the output has its own entry or none. The empty test is needed
	// because bindOutput checks the output count only further down.
	y.quant = n.outputs.empty() ? ValueQuant() : valueQuant(n.outputs[0]);
	op.output = addValue(y);
	g_.ops.push_back(std::move(op));
	// The operation was moved into the list, so its output index is read back from there.
	if (!bindOutput(n, g_.ops.back().output))
		return false;
	// As for the container's tensors: no graph of ours comes near, a hostile one could ask for
	// gigabytes.
	if (y.elements() > kMaxElements)
		return fail(n, "the output has more than 2^24 values");
	return true;
}

bool Lowering::onlyInput(const OnnxNode& n, int& value)
{
	// Looked up before the count is checked, so a node without inputs is reported as missing one.
	if (!valueInput(n, 0, value))
		return false;
	return n.inputs.size() == 1 || fail(n, "one input expected");
}

bool Lowering::noAttributes(const OnnxNode& n)
{
	return n.attributes.empty() || fail(n, "attribute " + n.attributes[0].name + " is not supported");
}

bool Lowering::constant(const OnnxNode& n)
{
	const OnnxAttribute* value = n.find("value");
	// Exactly one attribute, and it is "value": the other forms ONNX has for a constant are
	// refused.
	if (value == nullptr || !value->hasTensor || n.attributes.size() != 1 || n.outputs.size() != 1)
		return fail(n, "only a constant given as a tensor is supported");
	if (names_.count(n.outputs[0]))
		return fail(n, "output " + n.outputs[0] + " is defined twice");
	// No operation is emitted. The table points at the tensor inside the node's attribute, and
	// later nodes reach it through constantInput.
	names_[n.outputs[0]].constant = &value->t;
	return true;
}

bool Lowering::convInputs(const OnnxNode& n, const NetShape& x, const OnnxTensor* w, const OnnxTensor* b)
{
	if (x.flat)
		return fail(n, "the input is not an image");
	if (w == nullptr || w->dataType != OnnxTensor::kFloat || w->dims.size() != 4)
		return fail(n, "the weights are not a constant 4-D float tensor");
	// A bias that is named but not constant must fail here; convolution reads a null pointer as
	// "no bias" and would fill in zeros.
	if (n.inputs.size() > 2 && !n.inputs[2].empty() && (b == nullptr || b->dataType != OnnxTensor::kFloat))
		return fail(n, "the bias is not a constant float tensor");
	if (n.inputs.size() > 3)
		return fail(n, "too many inputs");
	return true;
}

bool Lowering::convAttributes(const OnnxNode& n, bool transpose)
{
	// A list of what is accepted, so that an attribute such as auto_pad, which changes the result,
	// is refused instead of ignored. output_padding passes only for a transposed convolution, and
	// convWindow then requires it to be zero.
	for (const OnnxAttribute& a : n.attributes)
		if (a.name != "kernel_shape" && a.name != "strides" && a.name != "dilations" && a.name != "pads"
		    && a.name != "group" && !(transpose && a.name == "output_padding"))
			return fail(n, "attribute " + a.name + " is not supported");
	if (const OnnxAttribute* group = n.find("group"); group != nullptr && group->i != 1)
		return fail(n, "grouped convolutions are not supported");
	return true;
}

// Kernel, strides, dilations and padding; the kernel defaults to the weights'.
bool Lowering::convWindow(const OnnxNode& n, const OnnxTensor& w, NetOp& op)
{
	std::vector<int64_t> kernel, strides, dilations, pads, extra;
	// Absent attributes take ONNX's defaults: strides and dilations 1, padding 0. output_padding
	// is absent on a plain convolution, so the same check serves both kinds.
	if (!Ints(n, "kernel_shape", 2, kernel, 0) || !Ints(n, "strides", 2, strides, 1)
	    || !Ints(n, "dilations", 2, dilations, 1) || !Ints(n, "pads", 4, pads, 0)
	    || !Ints(n, "output_padding", 2, extra, 0))
		return fail(n, "kernel_shape, strides, dilations, pads or output_padding has the wrong length");
	// Replaces the {0, 0} fallback, which the range check below would refuse.
	if (n.find("kernel_shape") == nullptr)
		kernel = {w.dims[2], w.dims[3]};
	// A stated kernel must agree with the weights' last two dimensions. The limits also keep the
	// products in ConvOutput small.
	if (kernel[0] != w.dims[2] || kernel[1] != w.dims[3] || !InRange(kernel, 1, 16) || !InRange(strides, 1, 16)
	    || !InRange(dilations, 1, 16) || !InRange(pads, 0, 16) || !InRange(extra, 0, 0))
		return fail(n, "kernel, strides, dilations or padding out of the supported range");
	op.kernelH = int(kernel[0]), op.kernelW = int(kernel[1]);
	op.strideH = int(strides[0]), op.strideW = int(strides[1]);
	op.dilationH = int(dilations[0]), op.dilationW = int(dilations[1]);
	// ONNX lists all the beginnings before the ends: top, left, bottom, right.
	op.padTop = int(pads[0]), op.padLeft = int(pads[1]), op.padBottom = int(pads[2]), op.padRight = int(pads[3]);
	return true;
}

// The output of a convolution with channels channels; its height or width is below 1 when the
// window does not fit.
NetShape ConvOutput(const NetShape& x, const NetOp& op, int channels, bool transpose)
{
	// Pixels a dilated kernel covers from first to last: kernel 3 with dilation 2 spans 2 * 2 + 1
	// = 5.
	const int64_t spanH = int64_t(op.dilationH) * (op.kernelH - 1) + 1,
				  spanW = int64_t(op.dilationW) * (op.kernelW - 1) + 1;
	NetShape y{x.n, channels, 0, 0, false, ValueQuant()};
	if (transpose) {
		// The inverse of the size rule below: height 16, stride 2, kernel 4 and padding 1 on both
		// sides give 15 * 2 + 4 - 2 = 32.
		y.h = int((int64_t(x.h) - 1) * op.strideH + spanH - op.padTop - op.padBottom);
		y.w = int((int64_t(x.w) - 1) * op.strideW + spanW - op.padLeft - op.padRight);
	} else {
		const int64_t h = int64_t(x.h) + op.padTop + op.padBottom - spanH,
					  w = int64_t(x.w) + op.padLeft + op.padRight - spanW;
		// Height 32 with kernel 3, stride 2 and padding 1 on both sides leaves h = 31, so 31 / 2 +
		// 1 = 16. The negative case needs its own test because C++ division rounds toward zero: -1
		// / 2 + 1 would give 1, a valid-looking size for a window that does not fit.
		y.h = h < 0 ? 0 : int(h / op.strideH + 1);
		y.w = w < 0 ? 0 : int(w / op.strideW + 1);
	}
	return y;
}

bool Lowering::convolution(const OnnxNode& n, bool transpose)
{
	int in;
	if (!valueInput(n, 0, in))
		return false;
	const NetShape x = g_.values[size_t(in)];
	const OnnxTensor* w = constantInput(n, 1);
	const OnnxTensor* b = constantInput(n, 2);
	if (!convInputs(n, x, w, b) || !convAttributes(n, transpose))
		return false;
	NetOp op;
	op.kind = transpose ? NetOp::kConvTranspose : NetOp::kConv;
	op.inputs = {in};
	if (!convWindow(n, *w, op))
		return false;
	// ONNX keeps a transposed convolution's weights as (I, O, kH, kW).
	const int64_t wIn = transpose ? w->dims[0] : w->dims[1], wOut = transpose ? w->dims[1] : w->dims[0];
	// The upper limit on wOut also keeps its later conversion to int exact.
	if (wIn != x.c || wOut < 1 || wOut > 4096)
		return fail(n, "the weights do not fit the input's " + std::to_string(x.c) + " channels");
	if (b != nullptr && b->floats.size() != size_t(wOut))
		return fail(n, "the bias does not have one value per output channel");
	op.weights = w->floats;
	// Without a bias, zeros stand in, so the operation carries one bias value per output channel
	// either way.
	op.bias = b != nullptr ? b->floats : std::vector<float>(size_t(wOut), 0.0f);
	if (!weightScales(n, wOut, op))
		return false;
	const NetShape y = ConvOutput(x, op, int(wOut), transpose);
	// ConvOutput reports a window that does not fit as a size below 1. This must come before emit,
	// which multiplies the dimensions and needs them bounded.
	if (y.h < 1 || y.w < 1 || y.h > kMaxDim || y.w > kMaxDim)
		return fail(n, "the output would be empty or too large");
	return emit(n, std::move(op), y);
}

bool Lowering::nearestModes(const OnnxNode& n)
{
	// An attribute the node leaves out counts as its ONNX default, so the checks and the message
	// work on the values in effect.
	const auto attr = [&](const char* name, const char* fallback) {
		const OnnxAttribute* a = n.find(name);
		return a == nullptr ? std::string(fallback) : a->s;
	};
	const std::string mode = attr("mode", "nearest"), coords = attr("coordinate_transformation_mode", "half_pixel"),
					  rounding = attr("nearest_mode", "round_prefer_floor");
	if (mode != "nearest" || (coords != "asymmetric" && coords != "half_pixel")
	    || (rounding != "floor" && rounding != "round_prefer_floor"))
		return fail(n, "only nearest-neighbour enlargement is supported (mode " + mode + ", " + coords + ", " + rounding
		                   + ")");
	return true;
}

// Nearest-neighbour enlargement by a whole factor: every mode that replicates each pixel.
bool Lowering::resize(const OnnxNode& n)
{
	int in;
	if (!valueInput(n, 0, in))
		return false;
	const NetShape x = g_.values[size_t(in)];
	// Resize's inputs are X, roi, scales and sizes. Exactly three are required, so a sizes input
	// is refused; the roi at index 1 is not read.
	const OnnxTensor* scales = constantInput(n, 2);
	if (x.flat || n.inputs.size() != 3 || scales == nullptr || scales->dataType != OnnxTensor::kFloat
	    || scales->floats.size() != 4)
		return fail(n, "only constant scales for an image are supported (no sizes input)");
	if (!nearestModes(n))
		return false;
	const std::vector<float>& s = scales->floats;
	const float f = s[2];
	// Scales are in (N, C, H, W) order, so {1, 1, 2, 2} turns 32x48 into 64x96. The range test is
	// written negated so that a NaN fails it, and it has to hold before the factor is converted to
	// int.
	if (s[0] != 1.0f || s[1] != 1.0f || s[3] != f || !(f >= 2.0f && f <= 8.0f) || f != std::floor(f))
		return fail(n, "only equal whole scale factors from 2 to 8 on height and width are supported");
	NetOp op;
	op.kind = NetOp::kUpsample;
	op.inputs = {in};
	op.factor = int(f);
	NetShape y = x;
	y.h *= op.factor;
	y.w *= op.factor;
	// The products cannot overflow an int: sizes are at most 2^16 and the factor at most 8.
	if (y.h > kMaxDim || y.w > kMaxDim)
		return fail(n, "the output would be too large");
	return emit(n, std::move(op), y);
}

bool Lowering::gemmAttributes(const OnnxNode& n)
{
	// Attributes are accepted only at values that leave the plain product plus bias: alpha and
	// beta 1, transA 0. transB may be 0 or 1, since gemm brings both weight orders to one.
	for (const OnnxAttribute& a : n.attributes)
		if (!((a.name == "alpha" || a.name == "beta") && a.f == 1.0f) && !(a.name == "transA" && a.i == 0)
		    && !(a.name == "transB" && (a.i == 0 || a.i == 1)))
			return fail(n, "attribute " + a.name + " is not supported with this value");
	return true;
}

// Gemm's weights, (I, O) or with transB (O, I), as (O, I).
std::vector<float> DenseWeights(const OnnxTensor& w, bool transposed, int64_t inCount, int64_t outCount)
{
	if (transposed)
		return w.floats;
	std::vector<float> out(w.floats.size());
	// A transpose into rows per output. With 2 inputs and 3 outputs, the weight of input 0 for
	// output 2 moves from index 0 * 3 + 2 = 2 to index 2 * 2 + 0 = 4.
	for (int64_t i = 0; i < inCount; ++i)
		for (int64_t o = 0; o < outCount; ++o)
			out[size_t(o * inCount + i)] = w.floats[size_t(i * outCount + o)];
	return out;
}

bool Lowering::gemm(const OnnxNode& n)
{
	int in;
	if (!valueInput(n, 0, in))
		return false;
	const NetShape x = g_.values[size_t(in)];
	const OnnxTensor* w = constantInput(n, 1);
	const OnnxTensor* b = constantInput(n, 2);
	if (!gemmAttributes(n))
		return false;
	// A flattened image (see Flatten): its values in (N, H, W, C) order.
	if (!x.flat && x.c != 1 && (x.h != 1 || x.w != 1))
		return fail(n, "the input is not a vector");
	// Counts the values of one batch item: a one-channel 4x5 image is a vector of 20.
	const int64_t length = int64_t(x.c) * x.h * x.w;
	if (w == nullptr || w->dataType != OnnxTensor::kFloat || w->dims.size() != 2)
		return fail(n, "the weights are not a constant 2-D float tensor");
	const OnnxAttribute* transB = n.find("transB");
	const bool transposed = transB != nullptr && transB->i == 1;
	// Sizes are taken in the file's order, before DenseWeights rearranges the values.
	const int64_t inCount = transposed ? w->dims[1] : w->dims[0], outCount = transposed ? w->dims[0] : w->dims[1];
	if (inCount != length || outCount < 1 || outCount > 65536)
		return fail(n, "the weights do not fit the input's " + std::to_string(length) + " values");
	// Unlike a convolution, a Gemm without a bias is refused, not given zeros.
	if (n.inputs.size() < 3 || b == nullptr || b->dataType != OnnxTensor::kFloat || b->floats.size() != size_t(outCount)
	    || n.inputs.size() > 3)
		return fail(n, "a constant bias with one value per output is required");
	NetOp op;
	op.kind = NetOp::kDense;
	op.inputs = {in};
	op.bias = b->floats;
	op.weights = DenseWeights(*w, transposed, inCount, outCount);
	if (!weightScales(n, outCount, op))
		return false;
	// The outputs become the channels of a single pixel, which lets bindOutputs compare them with
	// a declared (N, 1, 1, C). The flat mark makes convolution, resize and pooling refuse the
	// vector as an image.
	return emit(n, std::move(op), NetShape{x.n, int(outCount), 1, 1, true, ValueQuant()});
}

bool Lowering::relu(const OnnxNode& n)
{
	int in;
	if (!onlyInput(n, in) || !noAttributes(n))
		return false;
	NetOp op;
	op.kind = NetOp::kRelu;
	op.inputs = {in};
	// Starts out as an operation of its own; foldRelus decides later, when all readers are known,
	// whether it merges into its producer.
	return emit(n, std::move(op), g_.values[size_t(in)]);
}

bool Lowering::globalAveragePool(const OnnxNode& n)
{
	int in;
	if (!onlyInput(n, in))
		return false;
	// A copy, since its height and width are changed below while the input's shape must stay as it
	// is.
	NetShape y = g_.values[size_t(in)];
	if (y.flat)
		return fail(n, "the input is not an image");
	if (!noAttributes(n))
		return false;
	NetOp op;
	op.kind = NetOp::kGlobalAveragePool;
	op.inputs = {in};
	y.h = y.w = 1;
	return emit(n, std::move(op), y);
}

// With one channel, or one pixel, (N, C, H, W) and (N, H, W, C) hold the values in the same order,
// so the flattened tensor is the same value; a fully connected layer reads it so.
bool Lowering::flatten(const OnnxNode& n)
{
	int in;
	if (!onlyInput(n, in))
		return false;
	const NetShape& x = g_.values[size_t(in)];
	const OnnxAttribute* axis = n.find("axis");
	// An absent axis means 1, ONNX's default. A flat input passes whatever its channel count,
	// since it is already a vector.
	if ((axis != nullptr && axis->i != 1) || (!x.flat && x.c != 1 && (x.h != 1 || x.w != 1)))
		return fail(n, "only flattening from axis 1 a tensor with one channel or one pixel is supported");
	// Input and output are one value, held one way.
	if (!n.outputs.empty() && quant_.values.count(n.outputs[0]) && valueQuant(n.outputs[0]) != x.quant)
		return fail(n, "its output's quantization is not its input's");
	// Only the name is new: no operation or value is added, and both names lead to the same index.
	// Readers of either name therefore count as readers of one value in foldRelus.
	return bindOutput(n, in);
}

bool Lowering::add(const OnnxNode& n)
{
	int a, b;
	if (n.inputs.size() != 2 || !valueInput(n, 0, a) || !valueInput(n, 1, b))
		return fail(n, "two computed inputs expected");
	const NetShape x = g_.values[size_t(a)];
	const NetShape& y = g_.values[size_t(b)];
	// The flat mark is compared too, so a vector is not added to a one-pixel image with as many
	// channels.
	if (x.n != y.n || x.c != y.c || x.h != y.h || x.w != y.w || x.flat != y.flat)
		return fail(n, "only tensors of the same shape are added (no broadcasting)");
	NetOp op;
	op.kind = NetOp::kAdd;
	// Both inputs may be the same value; it then counts as read twice.
	op.inputs = {a, b};
	return emit(n, std::move(op), x);
}

bool Lowering::node(const OnnxNode& n)
{
	// ONNX's own operators have an empty domain or "ai.onnx"; the same operator name in another
	// domain may mean something else.
	if (!n.domain.empty() && n.domain != "ai.onnx")
		return fail(n, "operators of domain " + n.domain + " are not supported");
	// A new operator: a row here, its NetOp kind, and its step in each backend.
	static const struct
	{
		const char* opType;
		bool (Lowering::*lower)(const OnnxNode&);
	} kOperators[] = {
		{"Constant", &Lowering::constant},
		{"Conv", &Lowering::conv},
		{"ConvTranspose", &Lowering::convTranspose},
		{"Resize", &Lowering::resize},
		{"Gemm", &Lowering::gemm},
		{"Relu", &Lowering::relu},
		{"GlobalAveragePool", &Lowering::globalAveragePool},
		{"Flatten", &Lowering::flatten},
		{"Add", &Lowering::add},
	};
	for (const auto& op : kOperators)
		if (n.opType == op.opType)
			return (this->*op.lower)(n);
	return fail(n, "operator " + n.opType + " is not supported");
}

// A ReLU whose input nothing else reads becomes part of the operation that computes it.
void Lowering::foldRelus()
{
	// Counts uses, not operations. Graph outputs count as well: a value that is also an output
	// must keep its contents from before the ReLU, so it must not be folded away.
	std::vector<int> readers(g_.values.size(), 0);
	for (const NetOp& op : g_.ops)
		for (int v : op.inputs)
			++readers[size_t(v)];
	for (int v : g_.outputs)
		++readers[size_t(v)];
	// For each value, the position in kept of the operation that writes it. Positions in g_.ops
	// would not do, because folded operations shift the later ones. The graph input stays at -1,
	// so a ReLU directly on it is kept.
	std::vector<int> producer(g_.values.size(), -1);
	std::vector<NetOp> kept;
	for (NetOp& op : g_.ops) {
		if (op.kind == NetOp::kRelu) {
			const int from = producer[size_t(op.inputs[0])];
			if (from >= 0 && readers[size_t(op.inputs[0])] == 1 && kept[size_t(from)].kind != NetOp::kUpsample) {
				kept[size_t(from)].relu = true;
				// The producer now writes the ReLU's output. With Conv writing value 1 and Relu
				// turning 1 into 2, only Conv remains, writing 2. Value 1 stays in values with no
				// operation writing it, so the other indices do not change.
				kept[size_t(from)].output = op.output;
				// Later ReLUs that read this value find the merged operation through it.
				producer[size_t(op.output)] = from;
				continue;
			}
		}
		producer[size_t(op.output)] = int(kept.size());
		kept.push_back(std::move(op));
	}
	g_.ops = std::move(kept);
}

// The graph's one input that is no initializer, as the container's input.
bool Lowering::bindInput(const TensorDecl& input)
{
	std::string inputName;
	// ONNX files may list initializers among the inputs. run binds those first, so only names not
	// yet in the table are real inputs.
	for (const std::string& name : onnx_.inputs)
		if (names_.count(name) == 0) {
			if (!inputName.empty()) {
				error_ = "the graph has more than one input";
				return false;
			}
			inputName = name;
		}
	if (inputName.empty()) {
		error_ = "the graph has no input";
		return false;
	}
	// Reorders the container's (N, H, W, C) into the fields n, c, h, w: {1, 48, 64, 3} becomes 1,
	// 3, 48, 64.
	NetShape shape{input.dims[0], input.dims[3], input.dims[1], input.dims[2], false, valueQuant(inputName)};
	g_.input = addValue(shape);
	names_[inputName].value = g_.input;
	return true;
}

bool Lowering::bindOutputs(const std::vector<TensorDecl>& outputs)
{
	for (const TensorDecl& out : outputs) {
		auto found = names_.find(out.name);
		// Refuses unknown names, constants and the input itself, including a flattened input,
		// which shares the input's index.
		if (found == names_.end() || found->second.value < 0 || found->second.value == g_.input) {
			error_ = "the graph computes no output " + out.name;
			return false;
		}
		const NetShape& s = g_.values[size_t(found->second.value)];
		if (s.n != out.dims[0] || s.h != out.dims[1] || s.w != out.dims[2] || s.c != out.dims[3]) {
			error_ = "output " + out.name + " is " + std::to_string(s.n) + "x" + std::to_string(s.c) + "x"
			         + std::to_string(s.h) + "x" + std::to_string(s.w) + " (N, C, H, W), not the declared shape";
			return false;
		}
		// Kept in the container's order, so position k here is the container's output k.
		g_.outputs.push_back(found->second.value);
	}
	// Different names can still lead to one value, because Flatten only adds a name.
	for (size_t i = 0; i < g_.outputs.size(); ++i)
		for (size_t j = 0; j < i; ++j)
			if (g_.outputs[i] == g_.outputs[j]) {
				error_ = "two outputs are the same tensor";
				return false;
			}
	return true;
}

bool Lowering::run(const TensorDecl& input, const std::vector<TensorDecl>& outputs)
{
	// Must come before bindInput, which tells the real input from the initializers by what is
	// already bound.
	for (const OnnxTensor& t : onnx_.initializers)
		names_[t.name].constant = &t;
	if (!bindInput(input))
		return false;
	for (const OnnxNode& n : onnx_.nodes)
		if (!node(n))
			return false;
	// Outputs are bound before the folding because foldRelus counts them as readers.
	if (!bindOutputs(outputs) || !allEntriesUsed())
		return false;
	foldRelus();
	// Runs last, on the list as the folding leaves it.
	return PrepareQuantizedOps(g_, error_);
}

} // namespace

const char* OpName(NetOp::Kind kind)
{
	// Names a kind as the ONNX file does, so kUpsample is "Resize" and kDense "Gemm". A kind
	// without a case gives "?".
	switch (kind) {
	case NetOp::kConv: return "Conv";
	case NetOp::kConvTranspose: return "ConvTranspose";
	case NetOp::kAdd: return "Add";
	case NetOp::kRelu: return "Relu";
	case NetOp::kUpsample: return "Resize";
	case NetOp::kGlobalAveragePool: return "GlobalAveragePool";
	case NetOp::kDense: return "Gemm";
	}
	return "?";
}

bool BuildNetGraph(const OnnxGraph& onnx, const TensorDecl& input, const std::vector<TensorDecl>& outputs,
                   const QuantSection& quant, NetGraph& graph, std::string& error)
{
	// Clears what the caller's graph held before, so nodes and values of an earlier build cannot
	// mix with this one.
	graph = NetGraph();
	Lowering lowering(onnx, quant, graph, error);
	return lowering.run(input, outputs);
}

} // namespace pmnn
