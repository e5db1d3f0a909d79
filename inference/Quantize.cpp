// SPDX-License-Identifier: Apache-2.0
#include "inference/Quantize.h"

namespace {

constexpr int64_t kStep = 16;

// Comparisons written so that NaN saturates to 0 and the loops stay branch-free.
inline uint8_t Saturate(float t)
{
	t = t > 0.0f ? t : 0.0f;
	t = t < 255.0f ? t : 255.0f;
	return static_cast<uint8_t>(static_cast<int32_t>(t));
}

inline uint8_t PixelByte(float v)
{
	return Saturate(v + 0.5f);
}

// fmaf(v, k, 0.5f). Without a fused instruction the double form gives the same bytes: v * k is
// exact in double, and whenever the sum needs more than 53 bits it lies below 1 and truncates to
// 0. (A product beyond the float range narrows to infinity, as IEEE arithmetic does.)
inline uint8_t UnitByte(float v)
{
#if defined(__FMA__) || defined(__aarch64__) || defined(__ARM_FEATURE_FMA)
	return Saturate(__builtin_fmaf(v, kUnitQuantizeFactor, 0.5f));
#else
	return Saturate(static_cast<float>(double(v) * double(kUnitQuantizeFactor) + 0.5));
#endif
}

} // namespace

void Fp32ToUint8Pixels(const float* __restrict in, uint8_t* __restrict out, int64_t n)
{
	int64_t i = 0;
	for (; i + kStep <= n; i += kStep)
		for (int64_t k = 0; k < kStep; ++k)
			out[i + k] = PixelByte(in[i + k]);
	for (; i < n; ++i)
		out[i] = PixelByte(in[i]);
}

void Fp32ToUint8Unit(const float* __restrict in, uint8_t* __restrict out, int64_t n)
{
	int64_t i = 0;
	for (; i + kStep <= n; i += kStep)
		for (int64_t k = 0; k < kStep; ++k)
			out[i + k] = UnitByte(in[i + k]);
	for (; i < n; ++i)
		out[i] = UnitByte(in[i]);
}
