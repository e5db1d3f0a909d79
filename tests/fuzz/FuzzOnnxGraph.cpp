// SPDX-License-Identifier: Apache-2.0
// The adapter's own ONNX reader, the quantization section and the lowering of both to the
// backends' operations, on arbitrary bytes (the seeds: the adapter fixtures' graphs, and those
// of the 8-bit fixtures with their sections). Whatever loads must be self-consistent: every
// operation reads computed values, its weights and bias fit the shapes, and an 8-bit operation
// reads 8-bit values and has its integer weights.
//
//   input   ONNX bytes, or ONNX bytes, a quantization section ("KXQ8"...) and the section's size
//           as a little-endian uint32 at the very end
#include "NetGraph.h"
#include "OnnxGraph.h"
#include "QuantSection.h"

#include <cstdlib>
#include <cstring>

namespace {

void Check(bool ok)
{
	if (!ok)
		abort();
}

// The size of the section before the trailer, or 0 when the input ends in none.
size_t SectionSize(const uint8_t* data, size_t size)
{
	if (size < 12)
		return 0;
	const size_t n = size_t(data[size - 4]) | size_t(data[size - 3]) << 8 | size_t(data[size - 2]) << 16
	                 | size_t(data[size - 1]) << 24;
	if (n < 8 || n > size - 4 || memcmp(data + size - 4 - n, "KXQ8", 4) != 0)
		return 0;
	return n;
}

bool Weighted(pmnn::NetOp::Kind kind)
{
	return kind == pmnn::NetOp::kConv || kind == pmnn::NetOp::kConvTranspose || kind == pmnn::NetOp::kDense;
}

void CheckOp(const pmnn::NetGraph& g, const pmnn::NetOp& op)
{
	Check(op.output >= 0 && size_t(op.output) < g.values.size() && !op.inputs.empty());
	for (int v : op.inputs)
		Check(v >= 0 && size_t(v) < g.values.size());
	const pmnn::NetShape& in = g.values[size_t(op.inputs[0])];
	const pmnn::NetShape& out = g.values[size_t(op.output)];
	if (op.kind == pmnn::NetOp::kConv || op.kind == pmnn::NetOp::kConvTranspose)
		Check(op.weights.size() == size_t(in.c) * size_t(out.c) * size_t(op.kernelH) * size_t(op.kernelW)
		      && op.bias.size() == size_t(out.c));
	if (op.kind == pmnn::NetOp::kDense)
		Check(op.weights.size() == in.elements() / size_t(in.n) * size_t(out.c) && op.bias.size() == size_t(out.c));
	Check(out.elements() <= (size_t(1) << 24));
	if (!out.quant.quantized()) {
		Check(op.weightScales.empty() && op.qweights.empty());
		return;
	}
	for (int v : op.inputs)
		Check(g.values[size_t(v)].quant.quantized());
	if (Weighted(op.kind))
		Check(op.weightScales.size() == size_t(out.c) && op.qweights.size() == op.weights.size()
		      && op.qbias.size() == size_t(out.c));
	if (op.kind == pmnn::NetOp::kUpsample || op.kind == pmnn::NetOp::kRelu)
		Check(in.quant == out.quant);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const size_t sectionSize = SectionSize(data, size);
	const size_t graphSize = sectionSize == 0 ? size : size - 4 - sectionSize;
	pmnn::QuantSection quant;
	std::string error;
	if (sectionSize != 0 && !pmnn::ParseQuantSection(data + graphSize, sectionSize, quant, error)) {
		Check(!error.empty());
		return 0;
	}
	pmnn::OnnxGraph onnx;
	if (!pmnn::ParseOnnx(data, graphSize, onnx, error)) {
		Check(!error.empty());
		return 0;
	}
	// The fixtures' tensors: input x 1x2x3x1, outputs y (and z) of tinyPair's shapes, and
	// tinyMixed's: x 1x4x4x1, y 1x1x1x3.
	pmnn::TensorDecl x, y, z, mixedX, mixedY;
	x.name = mixedX.name = "x";
	y.name = mixedY.name = "y";
	z.name = "z";
	const int32_t xd[4] = {1, 2, 3, 1}, yd[4] = {1, 2, 3, 2}, zd[4] = {1, 2, 3, 3}, mxd[4] = {1, 4, 4, 1},
				  myd[4] = {1, 1, 1, 3};
	for (int i = 0; i < 4; ++i)
		x.dims[i] = xd[i], y.dims[i] = yd[i], z.dims[i] = zd[i], mixedX.dims[i] = mxd[i], mixedY.dims[i] = myd[i];
	const struct
	{
		const pmnn::TensorDecl& input;
		std::vector<pmnn::TensorDecl> outputs;
	} shapes[] = {{x, {y, z}}, {x, {y}}, {mixedX, {mixedY}}};
	for (const auto& s : shapes) {
		pmnn::NetGraph g;
		if (!pmnn::BuildNetGraph(onnx, s.input, s.outputs, quant, g, error)) {
			Check(!error.empty());
			continue;
		}
		Check(g.outputs.size() == s.outputs.size());
		for (const pmnn::NetOp& op : g.ops)
			CheckOp(g, op);
	}
	return 0;
}
