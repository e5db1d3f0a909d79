// SPDX-License-Identifier: Apache-2.0
#include "QuantizedOps.h"

#include <cmath>

namespace pmnn {

namespace {

// Goes through the lowered graph's operations in order: CheckOp() refuses one whose 8-bit
// description does not hold together, then Integers() derives int8 weights and 32-bit biases for a
// weighted one. The check has to come first, because Integers() uses the input's scale and the
// weight scales without testing them. The first refusal ends the walk, so operations before it
// already hold their integers.
bool Fail(const NetOp& op, const std::string& why, std::string& error)
{
	error = std::string(OpName(op.kind)) + " node " + op.node + ": " + why;
	return false;
}

bool Weighted(NetOp::Kind kind)
{
	return kind == NetOp::kConv || kind == NetOp::kConvTranspose || kind == NetOp::kDense;
}

bool CheckOp(const NetGraph& g, const NetOp& op, std::string& error)
{
	const bool quantized = op.quantized(g.values);
	if (!quantized)
		return !(Weighted(op.kind) && !op.weightScales.empty())
		       || Fail(op, "its weights have scales but its output is not quantized", error);
	for (size_t i = 0; i < op.inputs.size(); ++i)
		if (!g.values[size_t(op.inputs[i])].quant.quantized())
			return Fail(op, "its output is quantized but its input " + std::to_string(i) + " is float", error);
	if (Weighted(op.kind) && op.weightScales.empty())
		return Fail(op, "its output is quantized but its weights have no scales", error);
	// Nearest enlargement and ReLU copy or clamp the bytes: no requantization between.
	const bool keepsBytes = op.kind == NetOp::kUpsample || op.kind == NetOp::kRelu;
	if (keepsBytes && g.values[size_t(op.inputs[0])].quant != g.values[size_t(op.output)].quant)
		return Fail(op, "an 8-bit " + std::string(OpName(op.kind)) + " keeps its input's quantization", error);
	return true;
}

// The unit is input scale times weight scale, that of the summed products the bias is added to:
// with 0.5 and 0.25 it is 0.125, and a bias of 1.0 becomes 8.
int32_t BiasInteger(float b, double unit)
{
	const double q = std::round(double(b) / unit);
	constexpr double kMax = 2147483647.0;
	if (q >= kMax)
		return 2147483647;
	if (q <= -kMax)
		return -2147483647;
	return q == q ? int32_t(q) : 0;
}

// The output channel of weight i in its operation's layout: (O, I, kH, kW) for Conv,
// (I, O, kH, kW) for ConvTranspose, (O, I) for Dense.
size_t ChannelOf(const NetOp& op, size_t i, size_t outChannels)
{
	const size_t perChannel = op.weights.size() / outChannels;
	if (op.kind != NetOp::kConvTranspose)
		return i / perChannel;
	// With 2 inputs, 3 outputs and a 2 x 2 kernel, weight 17 lies in kernel 17 / 4 = 4, so output
	// 4 % 3 = 1; the Conv branch would give 17 / 8 = 2.
	return (i / (size_t(op.kernelH) * size_t(op.kernelW))) % outChannels;
}

void Integers(const NetGraph& g, NetOp& op)
{
	// The number of scales is taken as the number of output channels, so op.bias needs at least
	// that many entries.
	const size_t channels = op.weightScales.size();
	op.qweights.resize(op.weights.size());
	for (size_t i = 0; i < op.weights.size(); ++i)
		op.qweights[i] = WeightInteger(op.weights[i], op.weightScales[ChannelOf(op, i, channels)]);
	const double inScale = g.values[size_t(op.inputs[0])].quant.scale;
	op.qbias.resize(channels);
	for (size_t c = 0; c < channels; ++c)
		op.qbias[c] = BiasInteger(op.bias[c], inScale * op.weightScales[c]);
}

} // namespace

int8_t WeightInteger(float w, float scale)
{
	const double q = std::round(double(w) / double(scale));
	if (q >= 127.0)
		return 127;
	if (q <= -127.0)
		return -127;
	return q == q ? int8_t(q) : 0;
}

bool PrepareQuantizedOps(NetGraph& g, std::string& error)
{
	for (NetOp& op : g.ops) {
		if (!CheckOp(g, op, error))
			return false;
		if (op.quantized(g.values) && Weighted(op.kind))
			Integers(g, op);
	}
	return true;
}

} // namespace pmnn
