// SPDX-License-Identifier: Apache-2.0
#include "NetGraph.h"

#include <cmath>
#include <map>

namespace pmnn {

namespace {

constexpr int kMaxDim = 1 << 16;
constexpr size_t kMaxElements = size_t(1) << 24;

// A name in the graph: a value computed at run time, or a constant tensor.
struct Binding
{
	int value = -1;
	const OnnxTensor* constant = nullptr;
};

class Lowering
{
public:
	Lowering(const OnnxGraph& onnx, NetGraph& g, std::string& error) : onnx_(onnx), g_(g), error_(error) {}

	bool run(const TensorDecl& input, const std::vector<TensorDecl>& outputs);

private:
	bool fail(const OnnxNode& n, const std::string& why)
	{
		error_ = n.opType + " node " + (n.name.empty() ? n.outputs.empty() ? "" : n.outputs[0] : n.name) + ": " + why;
		return false;
	}
	bool node(const OnnxNode& n);
	bool conv(const OnnxNode& n, bool transpose);
	bool resize(const OnnxNode& n);
	bool gemm(const OnnxNode& n);
	bool valueInput(const OnnxNode& n, size_t i, int& value);
	const OnnxTensor* constantInput(const OnnxNode& n, size_t i);
	int addValue(const NetShape& s)
	{
		g_.values.push_back(s);
		return int(g_.values.size()) - 1;
	}
	bool bindOutput(const OnnxNode& n, int value);
	void foldRelus();

	const OnnxGraph& onnx_;
	NetGraph& g_;
	std::string& error_;
	std::map<std::string, Binding> names_;
};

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

bool InRange(const std::vector<int64_t>& v, int64_t lo, int64_t hi)
{
	for (int64_t x : v)
		if (x < lo || x > hi)
			return false;
	return true;
}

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
	if (names_.count(n.outputs[0]))
		return fail(n, "output " + n.outputs[0] + " is defined twice");
	names_[n.outputs[0]].value = value;
	return true;
}

bool Lowering::conv(const OnnxNode& n, bool transpose)
{
	int in;
	if (!valueInput(n, 0, in))
		return false;
	const NetShape x = g_.values[size_t(in)];
	const OnnxTensor* w = constantInput(n, 1);
	const OnnxTensor* b = constantInput(n, 2);
	if (x.flat)
		return fail(n, "the input is not an image");
	if (w == nullptr || w->dataType != OnnxTensor::kFloat || w->dims.size() != 4)
		return fail(n, "the weights are not a constant 4-D float tensor");
	if (n.inputs.size() > 2 && !n.inputs[2].empty() && (b == nullptr || b->dataType != OnnxTensor::kFloat))
		return fail(n, "the bias is not a constant float tensor");
	if (n.inputs.size() > 3)
		return fail(n, "too many inputs");
	for (const OnnxAttribute& a : n.attributes)
		if (a.name != "kernel_shape" && a.name != "strides" && a.name != "dilations" && a.name != "pads" &&
		    a.name != "group" && !(transpose && a.name == "output_padding"))
			return fail(n, "attribute " + a.name + " is not supported");
	if (const OnnxAttribute* group = n.find("group"); group != nullptr && group->i != 1)
		return fail(n, "grouped convolutions are not supported");
	std::vector<int64_t> kernel, strides, dilations, pads, extra;
	const int64_t wIn = transpose ? w->dims[0] : w->dims[1], wOut = transpose ? w->dims[1] : w->dims[0];
	if (!Ints(n, "kernel_shape", 2, kernel, 0) || !Ints(n, "strides", 2, strides, 1) ||
	    !Ints(n, "dilations", 2, dilations, 1) || !Ints(n, "pads", 4, pads, 0) ||
	    !Ints(n, "output_padding", 2, extra, 0))
		return fail(n, "kernel_shape, strides, dilations, pads or output_padding has the wrong length");
	if (n.find("kernel_shape") == nullptr)
		kernel = {w->dims[2], w->dims[3]};
	if (kernel[0] != w->dims[2] || kernel[1] != w->dims[3] || !InRange(kernel, 1, 16) || !InRange(strides, 1, 16) ||
	    !InRange(dilations, 1, 16) || !InRange(pads, 0, 16) || !InRange(extra, 0, 0))
		return fail(n, "kernel, strides, dilations or padding out of the supported range");
	if (wIn != x.c || wOut < 1 || wOut > 4096)
		return fail(n, "the weights do not fit the input's " + std::to_string(x.c) + " channels");
	if (b != nullptr && b->floats.size() != size_t(wOut))
		return fail(n, "the bias does not have one value per output channel");
	NetOp op;
	op.kind = transpose ? NetOp::kConvTranspose : NetOp::kConv;
	op.inputs = {in};
	op.weights = w->floats;
	op.bias = b != nullptr ? b->floats : std::vector<float>(size_t(wOut), 0.0f);
	op.kernelH = int(kernel[0]), op.kernelW = int(kernel[1]);
	op.strideH = int(strides[0]), op.strideW = int(strides[1]);
	op.dilationH = int(dilations[0]), op.dilationW = int(dilations[1]);
	op.padTop = int(pads[0]), op.padLeft = int(pads[1]), op.padBottom = int(pads[2]), op.padRight = int(pads[3]);
	const int64_t spanH = int64_t(op.dilationH) * (op.kernelH - 1) + 1, spanW = int64_t(op.dilationW) * (op.kernelW - 1) + 1;
	NetShape y{x.n, int(wOut), 0, 0};
	if (transpose) {
		y.h = int((int64_t(x.h) - 1) * op.strideH + spanH - op.padTop - op.padBottom);
		y.w = int((int64_t(x.w) - 1) * op.strideW + spanW - op.padLeft - op.padRight);
	} else {
		const int64_t h = int64_t(x.h) + op.padTop + op.padBottom - spanH, w = int64_t(x.w) + op.padLeft + op.padRight - spanW;
		y.h = h < 0 ? 0 : int(h / op.strideH + 1);
		y.w = w < 0 ? 0 : int(w / op.strideW + 1);
	}
	if (y.h < 1 || y.w < 1 || y.h > kMaxDim || y.w > kMaxDim)
		return fail(n, "the output would be empty or too large");
	op.output = addValue(y);
	g_.ops.push_back(std::move(op));
	return bindOutput(n, g_.ops.back().output);
}

// Nearest-neighbour enlargement by a whole factor: every mode that replicates each pixel.
bool Lowering::resize(const OnnxNode& n)
{
	int in;
	if (!valueInput(n, 0, in))
		return false;
	const NetShape x = g_.values[size_t(in)];
	const OnnxTensor* scales = constantInput(n, 2);
	if (x.flat || n.inputs.size() != 3 || scales == nullptr || scales->dataType != OnnxTensor::kFloat ||
	    scales->floats.size() != 4)
		return fail(n, "only constant scales for an image are supported (no sizes input)");
	const auto attr = [&](const char* name, const char* fallback) {
		const OnnxAttribute* a = n.find(name);
		return a == nullptr ? std::string(fallback) : a->s;
	};
	const std::string mode = attr("mode", "nearest"), coords = attr("coordinate_transformation_mode", "half_pixel"),
	                  rounding = attr("nearest_mode", "round_prefer_floor");
	if (mode != "nearest" || (coords != "asymmetric" && coords != "half_pixel") ||
	    (rounding != "floor" && rounding != "round_prefer_floor"))
		return fail(n, "only nearest-neighbour enlargement is supported (mode " + mode + ", " + coords + ", " + rounding + ")");
	const std::vector<float>& s = scales->floats;
	const float f = s[2];
	if (s[0] != 1.0f || s[1] != 1.0f || s[3] != f || !(f >= 2.0f && f <= 8.0f) || f != std::floor(f))
		return fail(n, "only equal whole scale factors from 2 to 8 on height and width are supported");
	NetOp op;
	op.kind = NetOp::kUpsample;
	op.inputs = {in};
	op.factor = int(f);
	NetShape y = x;
	y.h *= op.factor;
	y.w *= op.factor;
	if (y.h > kMaxDim || y.w > kMaxDim)
		return fail(n, "the output would be too large");
	op.output = addValue(y);
	g_.ops.push_back(std::move(op));
	return bindOutput(n, g_.ops.back().output);
}

bool Lowering::gemm(const OnnxNode& n)
{
	int in;
	if (!valueInput(n, 0, in))
		return false;
	const NetShape x = g_.values[size_t(in)];
	const OnnxTensor* w = constantInput(n, 1);
	const OnnxTensor* b = constantInput(n, 2);
	for (const OnnxAttribute& a : n.attributes)
		if (!((a.name == "alpha" || a.name == "beta") && a.f == 1.0f) && !(a.name == "transA" && a.i == 0) &&
		    !(a.name == "transB" && (a.i == 0 || a.i == 1)))
			return fail(n, "attribute " + a.name + " is not supported with this value");
	// A flattened image (see Flatten): its values in (N, H, W, C) order.
	if (!x.flat && x.c != 1 && (x.h != 1 || x.w != 1))
		return fail(n, "the input is not a vector");
	const int64_t length = int64_t(x.c) * x.h * x.w;
	if (w == nullptr || w->dataType != OnnxTensor::kFloat || w->dims.size() != 2)
		return fail(n, "the weights are not a constant 2-D float tensor");
	const OnnxAttribute* transB = n.find("transB");
	const bool transposed = transB != nullptr && transB->i == 1;
	const int64_t inCount = transposed ? w->dims[1] : w->dims[0], outCount = transposed ? w->dims[0] : w->dims[1];
	if (inCount != length || outCount < 1 || outCount > 65536)
		return fail(n, "the weights do not fit the input's " + std::to_string(length) + " values");
	if (n.inputs.size() < 3 || b == nullptr || b->dataType != OnnxTensor::kFloat || b->floats.size() != size_t(outCount) ||
	    n.inputs.size() > 3)
		return fail(n, "a constant bias with one value per output is required");
	NetOp op;
	op.kind = NetOp::kDense;
	op.inputs = {in};
	op.bias = b->floats;
	if (transposed) {
		op.weights = w->floats;
	} else {
		op.weights.resize(w->floats.size());
		for (int64_t i = 0; i < inCount; ++i)
			for (int64_t o = 0; o < outCount; ++o)
				op.weights[size_t(o * inCount + i)] = w->floats[size_t(i * outCount + o)];
	}
	op.output = addValue(NetShape{x.n, int(outCount), 1, 1, true});
	g_.ops.push_back(std::move(op));
	return bindOutput(n, g_.ops.back().output);
}

bool Lowering::node(const OnnxNode& n)
{
	if (!n.domain.empty() && n.domain != "ai.onnx")
		return fail(n, "operators of domain " + n.domain + " are not supported");
	const std::string& t = n.opType;
	if (t == "Constant") {
		const OnnxAttribute* value = n.find("value");
		if (value == nullptr || !value->hasTensor || n.attributes.size() != 1 || n.outputs.size() != 1)
			return fail(n, "only a constant given as a tensor is supported");
		if (names_.count(n.outputs[0]))
			return fail(n, "output " + n.outputs[0] + " is defined twice");
		names_[n.outputs[0]].constant = &value->t;
		return true;
	}
	if (t == "Conv" || t == "ConvTranspose")
		return conv(n, t == "ConvTranspose");
	if (t == "Resize")
		return resize(n);
	if (t == "Gemm")
		return gemm(n);
	if (t == "Relu" || t == "GlobalAveragePool" || t == "Flatten") {
		int in;
		if (!valueInput(n, 0, in))
			return false;
		if (n.inputs.size() != 1)
			return fail(n, "one input expected");
		NetShape x = g_.values[size_t(in)];
		NetOp op;
		op.inputs = {in};
		if (t == "Flatten") {
			const OnnxAttribute* axis = n.find("axis");
			// With one channel, or one pixel, (N, C, H, W) and (N, H, W, C) hold the values in the
			// same order, so the flattened tensor is the same value; a fully connected layer reads it so.
			if ((axis != nullptr && axis->i != 1) || (!x.flat && x.c != 1 && (x.h != 1 || x.w != 1)))
				return fail(n, "only flattening from axis 1 a tensor with one channel or one pixel is supported");
			return bindOutput(n, in);
		}
		if (t == "Relu") {
			op.kind = NetOp::kRelu;
		} else {
			if (x.flat)
				return fail(n, "the input is not an image");
			op.kind = NetOp::kGlobalAveragePool;
			x.h = x.w = 1;
		}
		if (!n.attributes.empty())
			return fail(n, "attribute " + n.attributes[0].name + " is not supported");
		op.output = addValue(x);
		g_.ops.push_back(std::move(op));
		return bindOutput(n, g_.ops.back().output);
	}
	if (t == "Add") {
		int a, b;
		if (n.inputs.size() != 2 || !valueInput(n, 0, a) || !valueInput(n, 1, b))
			return fail(n, "two computed inputs expected");
		const NetShape& x = g_.values[size_t(a)];
		const NetShape& y = g_.values[size_t(b)];
		if (x.n != y.n || x.c != y.c || x.h != y.h || x.w != y.w || x.flat != y.flat)
			return fail(n, "only tensors of the same shape are added (no broadcasting)");
		NetOp op;
		op.kind = NetOp::kAdd;
		op.inputs = {a, b};
		op.output = addValue(x);
		g_.ops.push_back(std::move(op));
		return bindOutput(n, g_.ops.back().output);
	}
	return fail(n, "operator " + t + " is not supported");
}

// A ReLU whose input nothing else reads becomes part of the operation that computes it.
void Lowering::foldRelus()
{
	std::vector<int> readers(g_.values.size(), 0);
	for (const NetOp& op : g_.ops)
		for (int v : op.inputs)
			++readers[size_t(v)];
	for (int v : g_.outputs)
		++readers[size_t(v)];
	std::vector<int> producer(g_.values.size(), -1);
	std::vector<NetOp> kept;
	for (NetOp& op : g_.ops) {
		if (op.kind == NetOp::kRelu) {
			const int from = producer[size_t(op.inputs[0])];
			if (from >= 0 && readers[size_t(op.inputs[0])] == 1 && kept[size_t(from)].kind != NetOp::kUpsample) {
				kept[size_t(from)].relu = true;
				kept[size_t(from)].output = op.output;
				producer[size_t(op.output)] = from;
				continue;
			}
		}
		producer[size_t(op.output)] = int(kept.size());
		kept.push_back(std::move(op));
	}
	g_.ops = std::move(kept);
}

bool Lowering::run(const TensorDecl& input, const std::vector<TensorDecl>& outputs)
{
	for (const OnnxTensor& t : onnx_.initializers)
		names_[t.name].constant = &t;
	std::string inputName;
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
	g_.input = addValue(NetShape{input.dims[0], input.dims[3], input.dims[1], input.dims[2]});
	names_[inputName].value = g_.input;
	for (const OnnxNode& n : onnx_.nodes) {
		if (!node(n))
			return false;
		// As for the container's tensors: no graph of ours comes near, a hostile one could ask for
		// gigabytes.
		if (g_.values.back().elements() > kMaxElements)
			return fail(n, "the output has more than 2^24 values");
	}
	for (const TensorDecl& out : outputs) {
		auto found = names_.find(out.name);
		if (found == names_.end() || found->second.value < 0 || found->second.value == g_.input) {
			error_ = "the graph computes no output " + out.name;
			return false;
		}
		const NetShape& s = g_.values[size_t(found->second.value)];
		if (s.n != out.dims[0] || s.h != out.dims[1] || s.w != out.dims[2] || s.c != out.dims[3]) {
			error_ = "output " + out.name + " is " + std::to_string(s.n) + "x" + std::to_string(s.c) + "x" +
			         std::to_string(s.h) + "x" + std::to_string(s.w) + " (N, C, H, W), not the declared shape";
			return false;
		}
		g_.outputs.push_back(found->second.value);
	}
	for (size_t i = 0; i < g_.outputs.size(); ++i)
		for (size_t j = 0; j < i; ++j)
			if (g_.outputs[i] == g_.outputs[j]) {
				error_ = "two outputs are the same tensor";
				return false;
			}
	foldRelus();
	return true;
}

} // namespace

const char* OpName(NetOp::Kind kind)
{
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
                   NetGraph& graph, std::string& error)
{
	graph = NetGraph();
	Lowering lowering(onnx, graph, error);
	return lowering.run(input, outputs);
}

} // namespace pmnn
