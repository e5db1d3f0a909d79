// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ModelContainer.h"
#include "OnnxGraph.h"
#include "QuantSection.h"

#include <string>
#include <vector>

namespace pmnn {

// A network as the adapter's own backends run it: exactly the operators of our four networks,
// with every shape known at load. ReLU is folded into the operation before it where it can be.
// A value is float or, as a version-2 file says, 8-bit; an operation whose output is 8-bit runs
// on 8-bit inputs (and 8-bit weights), every other one on floats.
struct NetShape
{
	int n = 0, c = 0, h = 0, w = 0;
	bool flat = false; // (N, C), the output of a fully connected layer
	ValueQuant quant;  // how the value is held; not quantized: float
	size_t elements() const { return size_t(n) * size_t(c) * size_t(h) * size_t(w); }
};

struct NetOp
{
	enum Kind
	{
		kConv,
		kConvTranspose,
		kAdd,
		kRelu,
		kUpsample,
		kGlobalAveragePool,
		kDense
	};
	Kind kind = kConv;
	std::vector<int> inputs; // value ids
	int output = -1;
	// Conv and ConvTranspose: ONNX layouts, (O, I, kH, kW) and (I, O, kH, kW); Dense: (O, I).
	std::vector<float> weights, bias;
	int kernelH = 1, kernelW = 1, strideH = 1, strideW = 1, dilationH = 1, dilationW = 1;
	int padTop = 0, padLeft = 0, padBottom = 0, padRight = 0;
	int factor = 1; // kUpsample: nearest-neighbour enlargement in both directions
	bool relu = false;
	std::string node; // the ONNX node's name (or its output's), for messages
	// An 8-bit Conv, ConvTranspose or Dense: a scale per output channel, the weights as integers
	// (in the layout of weights) and the bias in units of input scale x weight scale.
	std::vector<float> weightScales;
	std::vector<int8_t> qweights;
	std::vector<int32_t> qbias;
	bool quantized(const std::vector<NetShape>& values) const { return values[size_t(output)].quant.quantized(); }
};

struct NetGraph
{
	std::vector<NetShape> values;
	int input = -1;
	std::vector<int> outputs; // in the container's order
	std::vector<NetOp> ops;   // in execution order
};

// Lowers the ONNX graph for the container's tensors with its quantization (empty: all float), or
// refuses it with the reason: an operator, attribute or shape the backends do not run, outputs
// that differ from the declared ones, or quantization that names what the graph does not have
// or does not fit it.
bool BuildNetGraph(const OnnxGraph& onnx, const TensorDecl& input, const std::vector<TensorDecl>& outputs,
                   const QuantSection& quant, NetGraph& graph, std::string& error);

const char* OpName(NetOp::Kind kind);

} // namespace pmnn
