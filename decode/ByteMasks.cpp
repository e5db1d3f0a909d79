// SPDX-License-Identifier: Apache-2.0
#include "decode/ByteMasks.h"

#include <cstring>

namespace ZXing {
inline namespace kxdecode {

namespace {

constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t kOnes = ~uint64_t(0);

// 0xFF in each nonzero byte of w: a byte's high bit ends up set when any of its bits is, and no
// carry crosses into the next byte.
uint64_t NonzeroBytes(uint64_t w)
{
	const uint64_t high = (((w & kLow7) + kLow7) | w) & ~kLow7;
	return (high >> 7) * 0xFF;
}

} // namespace

void NonzeroToMask(const uint8_t* src, uint8_t* dst, size_t n, bool invert)
{
	const uint64_t flip = invert ? kOnes : 0;
	size_t i = 0;
	for (; i + 8 <= n; i += 8) {
		uint64_t w;
		memcpy(&w, src + i, 8);
		w = NonzeroBytes(w) ^ flip;
		memcpy(dst + i, &w, 8);
	}
	for (; i < n; ++i)
		dst[i] = static_cast<uint8_t>((src[i] != 0) != invert ? 0xFF : 0);
}

void InvertBytes(uint8_t* p, size_t n)
{
	size_t i = 0;
	for (; i + 8 <= n; i += 8) {
		uint64_t w;
		memcpy(&w, p + i, 8);
		w ^= kOnes;
		memcpy(p + i, &w, 8);
	}
	for (; i < n; ++i)
		p[i] = static_cast<uint8_t>(p[i] ^ 0xFF);
}

} // namespace kxdecode
} // namespace ZXing
