// SPDX-License-Identifier: Apache-2.0
#include "Quantization.h"

#include <cmath>

namespace pmnn {

uint8_t QuantizeValue(float v, float scale, int32_t offset)
{
	double q = std::round(double(v) / double(scale)) - double(offset);
	if (!(q >= 0.0)) // also NaN
		return 0;
	return q >= 255.0 ? 255 : static_cast<uint8_t>(q);
}

void DequantizeNhwcToNchw(const TensorDecl& declared, const uint8_t* in, float* out)
{
	const int32_t n = declared.dims[0], h = declared.dims[1], w = declared.dims[2], c = declared.dims[3];
	const size_t plane = size_t(h) * w;
	for (int32_t b = 0; b < n; ++b)
		for (size_t p = 0; p < plane; ++p)
			for (int32_t k = 0; k < c; ++k)
				out[(size_t(b) * c + k) * plane + p] = (float(in[(size_t(b) * plane + p) * c + k]) + declared.offset) * declared.scale;
}

void QuantizeNchwToNhwc(const TensorDecl& declared, const float* in, uint8_t* out)
{
	const int32_t n = declared.dims[0], h = declared.dims[1], w = declared.dims[2], c = declared.dims[3];
	const size_t plane = size_t(h) * w;
	for (int32_t b = 0; b < n; ++b)
		for (int32_t k = 0; k < c; ++k)
			for (size_t p = 0; p < plane; ++p)
				out[(size_t(b) * plane + p) * c + k] = QuantizeValue(in[(size_t(b) * c + k) * plane + p], declared.scale, declared.offset);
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

bool SameShape(const IoBuffer& buffer, const TensorDecl& declared)
{
	return buffer.data != nullptr && buffer.n == declared.dims[0] && buffer.h == declared.dims[1] &&
	       buffer.w == declared.dims[2] && buffer.c == declared.dims[3];
}

void ReadInput(const TensorDecl& declared, const uint8_t* bytes, const IoBuffer& to)
{
	if (to.layout == Layout::kNchw)
		DequantizeNhwcToNchw(declared, bytes, to.data);
	else
		DequantizeBytes(declared, bytes, to.data);
}

void WriteOutput(const TensorDecl& declared, const IoBuffer& from, uint8_t* bytes)
{
	if (from.layout == Layout::kNchw)
		QuantizeNchwToNhwc(declared, from.data, bytes);
	else
		QuantizeBytes(declared, from.data, bytes);
}

} // namespace pmnn
