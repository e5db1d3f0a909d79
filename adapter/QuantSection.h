// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pmnn {

// How one tensor of the network is held in 8 bits: a byte q (0 to 255) stands for the value
// (q - zeroPoint) * scale. A scale of 0 means the tensor stays float.
struct ValueQuant
{
	float scale = 0.0f;
	int32_t zeroPoint = 0;

	bool quantized() const { return scale > 0.0f; }
	bool operator==(const ValueQuant& o) const { return scale == o.scale && zeroPoint == o.zeroPoint; }
	bool operator!=(const ValueQuant& o) const { return !(*this == o); }
};

// A version-2 container's quantization, by the ONNX graph's names: computed tensors held in 8
// bits, and the per-output-channel scales of weights run as 8-bit integers, w as
// clamp(round(w / scale), -127, 127).
struct QuantSection
{
	std::map<std::string, ValueQuant> values;
	std::map<std::string, std::vector<float>> weights;
};

// The section's bytes, to their end; false with the reason on anything malformed.
bool ParseQuantSection(const uint8_t* data, size_t size, QuantSection& out, std::string& error);

} // namespace pmnn
