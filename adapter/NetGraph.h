// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ModelContainer.h"
#include "OnnxGraph.h"

#include <string>
#include <vector>

namespace pmnn {

// A network as the adapter's own backends run it: exactly the operators of our four networks,
// with every shape known at load. ReLU is folded into the operation before it where it can be.
struct NetShape
{
	int n = 0, c = 0, h = 0, w = 0;
	bool flat = false; // (N, C), the output of a fully connected layer
	size_t elements() const { return size_t(n) * size_t(c) * size_t(h) * size_t(w); }
};

struct NetOp
{
	enum Kind { kConv, kConvTranspose, kAdd, kRelu, kUpsample, kGlobalAveragePool, kDense };
	Kind kind = kConv;
	std::vector<int> inputs; // value ids
	int output = -1;
	// Conv and ConvTranspose: ONNX layouts, (O, I, kH, kW) and (I, O, kH, kW); Dense: (O, I).
	std::vector<float> weights, bias;
	int kernelH = 1, kernelW = 1, strideH = 1, strideW = 1, dilationH = 1, dilationW = 1;
	int padTop = 0, padLeft = 0, padBottom = 0, padRight = 0;
	int factor = 1; // kUpsample: nearest-neighbour enlargement in both directions
	bool relu = false;
};

struct NetGraph
{
	std::vector<NetShape> values;
	int input = -1;
	std::vector<int> outputs; // in the container's order
	std::vector<NetOp> ops;   // in execution order
};

// Lowers the ONNX graph for the container's tensors, or refuses it with the reason: an operator,
// attribute or shape the backends do not run, or outputs that differ from the declared ones.
bool BuildNetGraph(const OnnxGraph& onnx, const TensorDecl& input, const std::vector<TensorDecl>& outputs,
                   NetGraph& graph, std::string& error);

const char* OpName(NetOp::Kind kind);

} // namespace pmnn
