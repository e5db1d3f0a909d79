// SPDX-License-Identifier: Apache-2.0
// The adapter's own ONNX reader and its lowering to the backends' operations, on arbitrary graph
// bytes (the seeds: the adapter fixtures' graphs). Whatever loads must be self-consistent: every
// operation reads computed values, and its weights and bias fit the shapes.
#include "NetGraph.h"
#include "OnnxGraph.h"

#include <cstdlib>

namespace {

void Check(bool ok)
{
	if (!ok)
		abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	pmnn::OnnxGraph onnx;
	std::string error;
	if (!pmnn::ParseOnnx(data, size, onnx, error)) {
		Check(!error.empty());
		return 0;
	}
	// The fixtures' tensors: input x 1x2x3x1, outputs y (and z) of tinyPair's shapes.
	pmnn::TensorDecl x, y, z;
	x.name = "x";
	y.name = "y";
	z.name = "z";
	const int32_t xd[4] = {1, 2, 3, 1}, yd[4] = {1, 2, 3, 2}, zd[4] = {1, 2, 3, 3};
	for (int i = 0; i < 4; ++i)
		x.dims[i] = xd[i], y.dims[i] = yd[i], z.dims[i] = zd[i];
	for (const std::vector<pmnn::TensorDecl>& outputs : {std::vector<pmnn::TensorDecl>{y, z}, std::vector<pmnn::TensorDecl>{y}}) {
		pmnn::NetGraph g;
		if (!pmnn::BuildNetGraph(onnx, x, outputs, pmnn::QuantSection(), g, error)) {
			Check(!error.empty());
			continue;
		}
		Check(g.outputs.size() == outputs.size());
		for (const pmnn::NetOp& op : g.ops) {
			Check(op.output >= 0 && size_t(op.output) < g.values.size() && !op.inputs.empty());
			for (int v : op.inputs)
				Check(v >= 0 && size_t(v) < g.values.size());
			const pmnn::NetShape& in = g.values[size_t(op.inputs[0])];
			const pmnn::NetShape& out = g.values[size_t(op.output)];
			if (op.kind == pmnn::NetOp::kConv || op.kind == pmnn::NetOp::kConvTranspose)
				Check(op.weights.size() == size_t(in.c) * size_t(out.c) * size_t(op.kernelH) * size_t(op.kernelW) &&
				      op.bias.size() == size_t(out.c));
			if (op.kind == pmnn::NetOp::kDense)
				Check(op.weights.size() == in.elements() / size_t(in.n) * size_t(out.c) && op.bias.size() == size_t(out.c));
			Check(out.elements() <= (size_t(1) << 24));
		}
	}
	return 0;
}
