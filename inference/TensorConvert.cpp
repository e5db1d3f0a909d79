// SPDX-License-Identifier: Apache-2.0
#include "inference/TensorConvert.h"

#include "foundation/Log.h"

#include <cstring>

// Turns network output bytes into floats and interleaved bytes into planar ones. The functions
// share no state: each reads one caller buffer, writes another, and leaves the output untouched
// for null pointers or non-positive sizes. Uint8ToFP32 computes in double and narrows at the end,
// while IntToFloat stays in single precision, so their last bits can differ.
void Uint8ToFP32(int32_t n, const uint8_t* in, float* out, int32_t offset, float scale)
{
	if (!in || !out)
		return;
	for (int32_t i = 0; i < n; ++i)
		out[i] = static_cast<float>((double(in[i]) + double(offset)) * double(scale));
}

void Uint8ToFP32(int32_t h, int32_t w, int32_t c, const uint8_t* in, float* out, int32_t offset, float scale)
{
	int64_t plane = int64_t(h) * w;
	if (!in || !out || c <= 0 || h <= 0 || w <= 0)
		return;
	// For h = 1, w = 2, c = 3, channel k = 1 reads bytes 1 and 4 into elements 2 and 3 of the
	// original out.
	for (int32_t k = 0; k < c; ++k, out += plane)
		for (int64_t p = 0; p < plane; ++p)
			out[p] = static_cast<float>((double(in[p * c + k]) + double(offset)) * double(scale));
}

void IntToFloat(float* out, const uint8_t* in, int32_t offset, float scale, int32_t n)
{
	if (!in || !out || n <= 0)
		return;
	constexpr int32_t step = 16;
	int32_t i = 0;
	for (; i + step <= n; i += step)
		for (int32_t k = 0; k < step; ++k)
			out[i + k] = static_cast<float>(int32_t(in[i + k]) + offset) * scale;
	for (; i < n; ++i)
		out[i] = static_cast<float>(int32_t(in[i]) + offset) * scale;
}

void Uint8NhwcToNchw(int32_t h, int32_t w, int32_t c, const uint8_t* in, uint8_t* out)
{
	if (!in || !out) {
		KX_LOGE("nhwcToNchw Received a nullptr");
		return;
	}
	// Widened before multiplying, so h * w cannot overflow 32 bits.
	int64_t plane = int64_t(h) * w;
	if (c <= 0 || h <= 0 || w <= 0)
		return;
	// With one channel both layouts are identical.
	if (c == 1) {
		memcpy(out, in, size_t(plane));
		return;
	}
	for (int32_t k = 0; k < c; ++k, out += plane)
		for (int64_t p = 0; p < plane; ++p)
			out[p] = in[p * c + k];
}
