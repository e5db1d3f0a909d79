// SPDX-License-Identifier: Apache-2.0
#include "Quantization.h"

#include <cmath>
#include <cstring>

namespace pmnn {

// Converts between the bytes callers exchange and the buffers a backend works on. A declared byte
// b stands for (b + offset) * scale, while an 8-bit buffer subtracts its zero point instead.
// ReadInput and WriteOutput pick the path: float buffers are computed element by element,
// reordered if they are NCHW, and 8-bit buffers go through a 256-entry table. They do not check
// shapes themselves, so SameShape must hold for the buffer first.
uint8_t QuantizeValue(float v, float scale, int32_t offset)
{
	// With scale 0.5 and offset -10, the value 3.0 gives 6 + 10 = 16, and (16 - 10) * 0.5 leads
	// back to 3.0.
	double q = std::round(double(v) / double(scale)) - double(offset);
	// Written as a negation so that NaN fails it too; converting NaN or a negative number to
	// uint8_t would be undefined.
	if (!(q >= 0.0)) // also NaN
		return 0;
	return q >= 255.0 ? 255 : static_cast<uint8_t>(q);
}

// Moves interleaved channels into planes. With h = 1, w = 2, c = 3, channel 0 of the second pixel
// is read at index 3 and written at index 1.
void DequantizeNhwcToNchw(const TensorDecl& declared, const uint8_t* in, float* out)
{
	const int32_t n = declared.dims[0], h = declared.dims[1], w = declared.dims[2], c = declared.dims[3];
	const size_t plane = size_t(h) * w;
	for (int32_t b = 0; b < n; ++b)
		for (size_t p = 0; p < plane; ++p)
			for (int32_t k = 0; k < c; ++k)
				out[(size_t(b) * c + k) * plane + p] =
					(float(in[(size_t(b) * plane + p) * c + k]) + declared.offset) * declared.scale;
}

// The inverse reordering, with the two index formulas swapped and values clamped to 0 to 255.
void QuantizeNchwToNhwc(const TensorDecl& declared, const float* in, uint8_t* out)
{
	const int32_t n = declared.dims[0], h = declared.dims[1], w = declared.dims[2], c = declared.dims[3];
	const size_t plane = size_t(h) * w;
	for (int32_t b = 0; b < n; ++b)
		for (int32_t k = 0; k < c; ++k)
			for (size_t p = 0; p < plane; ++p)
				out[(size_t(b) * plane + p) * c + k] =
					QuantizeValue(in[(size_t(b) * c + k) * plane + p], declared.scale, declared.offset);
}

void DequantizeBytes(const TensorDecl& declared, const uint8_t* in, float* out)
{
	const size_t n = declared.elementCount();
	for (size_t i = 0; i < n; ++i)
		out[i] = (float(in[i]) + declared.offset) * declared.scale;
}

void QuantizeBytes(const TensorDecl& declared, const float* in, uint8_t* out)
{
	const size_t n = declared.elementCount();
	for (size_t i = 0; i < n; ++i)
		out[i] = QuantizeValue(in[i], declared.scale, declared.offset);
}

namespace {

// An 8-bit buffer's stored byte as its integer, and back.
int32_t IntegerOf(uint8_t stored, Element element)
{
	// Reads the byte as two's complement for kInt8: 128 becomes -128 and 255 becomes -1.
	return element == Element::kInt8 && stored >= 128 ? int32_t(stored) - 256 : int32_t(stored);
}

uint8_t StoredOf(double value, const IoBuffer& buffer)
{
	const double lo = buffer.element == Element::kInt8 ? -128.0 : 0.0, hi = lo + 255.0;
	const double q = std::round(value / double(buffer.scale)) + buffer.zeroPoint;
	// NaN and values that are too low end at lo. The limits are tested while q is still a double,
	// since an out-of-range conversion to int32_t would be undefined.
	const int32_t clamped = !(q >= lo) ? int32_t(lo) : q >= hi ? int32_t(hi) : int32_t(q);
	return uint8_t(clamped & 0xff);
}

void Classify(ByteMap& map)
{
	bool copy = true, flip = true;
	for (int i = 0; i < 256; ++i) {
		// Flipping the top bit is the same as subtracting 128 and storing the result as a signed
		// byte: 130 becomes 2. Both patterns can be applied without a table lookup.
		copy = copy && map.to[i] == i;
		flip = flip && map.to[i] == (i ^ 0x80);
	}
	map.kind = copy ? ByteMap::kCopy : flip ? ByteMap::kFlip : ByteMap::kTable;
}

} // namespace

ByteMap InputMap(const TensorDecl& declared, const IoBuffer& to)
{
	ByteMap map;
	// A byte has 256 values, so each is converted once. With scale 0.5 on both sides and offset
	// -128, byte 130 is 1.0: an unsigned buffer with zero point 128 stores 130, a plain copy, and
	// a signed one with zero point 0 stores 2, a flip.
	for (int b = 0; b < 256; ++b)
		map.to[b] = StoredOf((double(b) + declared.offset) * double(declared.scale), to);
	Classify(map);
	return map;
}

ByteMap OutputMap(const IoBuffer& from, const TensorDecl& declared)
{
	ByteMap map;
	for (int b = 0; b < 256; ++b) {
		const float v = float((IntegerOf(uint8_t(b), from.element) - from.zeroPoint) * double(from.scale));
		map.to[b] = QuantizeValue(v, declared.scale, declared.offset);
	}
	Classify(map);
	return map;
}

void MapBytes(const ByteMap& map, const uint8_t* in, uint8_t* out, size_t count)
{
	if (map.kind == ByteMap::kCopy) {
		memcpy(out, in, count);
	} else if (map.kind == ByteMap::kFlip) {
		for (size_t i = 0; i < count; ++i)
			out[i] = uint8_t(in[i] ^ 0x80);
	} else {
		for (size_t i = 0; i < count; ++i)
			out[i] = map.to[in[i]];
	}
}

bool SameShape(const IoBuffer& buffer, const TensorDecl& declared)
{
	// An 8-bit buffer must be NHWC because MapBytes keeps the order of elements; float buffers may
	// have either layout.
	return buffer.data != nullptr && (buffer.element == Element::kFloat || buffer.layout == Layout::kNhwc)
	       && buffer.n == declared.dims[0] && buffer.h == declared.dims[1] && buffer.w == declared.dims[2]
	       && buffer.c == declared.dims[3];
}

void ReadInput(const TensorDecl& declared, const uint8_t* bytes, const IoBuffer& to)
{
	if (to.element != Element::kFloat)
		MapBytes(InputMap(declared, to), bytes, static_cast<uint8_t*>(to.data), declared.elementCount());
	else if (to.layout == Layout::kNchw)
		DequantizeNhwcToNchw(declared, bytes, static_cast<float*>(to.data));
	else
		DequantizeBytes(declared, bytes, static_cast<float*>(to.data));
}

// Mirrors ReadInput. Results outside the declared range are clamped on each path, as they all end
// in QuantizeValue or a table made with it.
void WriteOutput(const TensorDecl& declared, const IoBuffer& from, uint8_t* bytes)
{
	if (from.element != Element::kFloat)
		MapBytes(OutputMap(from, declared), static_cast<const uint8_t*>(from.data), bytes, declared.elementCount());
	else if (from.layout == Layout::kNchw)
		QuantizeNchwToNhwc(declared, static_cast<const float*>(from.data), bytes);
	else
		QuantizeBytes(declared, static_cast<const float*>(from.data), bytes);
}

} // namespace pmnn
