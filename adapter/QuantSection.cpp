// SPDX-License-Identifier: Apache-2.0
// The quantization section of a version-2 container (models/README.md, "Model container"):
//   "KXQ8", uint32 entry count, then per entry: uint8 kind (1 value, 2 weights), uint8 name
//   length (1 to 255), the name; a value: float32 scale, int32 zero point (0 to 255); weights:
//   uint32 channel count, that many float32 scales.
#include "QuantSection.h"

#include "LittleEndian.h"

#include <cmath>

namespace pmnn {

namespace {

enum Kind : uint8_t
{
	kValue = 1,
	kWeights = 2
};
constexpr uint32_t kMaxEntries = 1 << 16;
constexpr uint32_t kMaxChannels = 1 << 16; // a Gemm's outputs, at most

bool Fail(std::string& error, const std::string& why)
{
	error = "quantization section: " + why;
	return false;
}

// Scales are normal positive numbers: a zero, subnormal, infinite or NaN scale is no quantization.
bool ValidScale(float s)
{
	return std::isnormal(s) && s > 0.0f;
}

bool ReadValue(ByteReader& r, const std::string& name, QuantSection& out, std::string& error)
{
	ValueQuant q;
	if (!r.f32(q.scale) || !r.i32(q.zeroPoint))
		return Fail(error, "value " + name + " is cut short");
	if (!ValidScale(q.scale))
		return Fail(error, "value " + name + " has an invalid scale");
	if (q.zeroPoint < 0 || q.zeroPoint > 255)
		return Fail(error, "value " + name + " has a zero point outside 0 to 255");
	out.values[name] = q;
	return true;
}

bool ReadWeights(ByteReader& r, const std::string& name, QuantSection& out, std::string& error)
{
	uint32_t channels = 0;
	if (!r.u32(channels))
		return Fail(error, "weights " + name + " are cut short");
	if (channels < 1 || channels > kMaxChannels || size_t(channels) * 4 > r.left())
		return Fail(error, "weights " + name + " have " + std::to_string(channels)
		                       + " scales, more than the section holds or none");
	std::vector<float>& scales = out.weights[name];
	scales.resize(channels);
	for (float& s : scales)
		if (!r.f32(s) || !ValidScale(s))
			return Fail(error, "weights " + name + " have an invalid scale");
	return true;
}

bool ReadEntry(ByteReader& r, QuantSection& out, std::string& error)
{
	uint8_t kind = 0, length = 0;
	std::string name;
	if (!r.u8(kind) || !r.u8(length) || !r.text(length, name))
		return Fail(error, "an entry is cut short");
	if (length == 0 || name.find('\0') != std::string::npos)
		return Fail(error, "an entry's name is empty or holds a NUL");
	if (out.values.count(name) || out.weights.count(name))
		return Fail(error, name + " is named twice");
	if (kind == kValue)
		return ReadValue(r, name, out, error);
	if (kind == kWeights)
		return ReadWeights(r, name, out, error);
	return Fail(error, "entry " + name + " has an unknown kind " + std::to_string(kind));
}

} // namespace

bool ParseQuantSection(const uint8_t* data, size_t size, QuantSection& out, std::string& error)
{
	out = QuantSection();
	ByteReader r(data, size);
	std::string magic;
	uint32_t count = 0;
	if (!r.text(4, magic) || magic != "KXQ8" || !r.u32(count))
		return Fail(error, "it does not start with KXQ8 and an entry count");
	if (count > kMaxEntries)
		return Fail(error, std::to_string(count) + " entries, more than 65536");
	for (uint32_t i = 0; i < count; ++i)
		if (!ReadEntry(r, out, error))
			return false;
	if (r.left() != 0)
		return Fail(error, std::to_string(r.left()) + " bytes after the last entry");
	return true;
}

} // namespace pmnn
