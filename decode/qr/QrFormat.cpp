// SPDX-License-Identifier: Apache-2.0
#include "decode/qr/QrFormat.h"

#include <algorithm>
#include <bitset>

namespace kx::qr {

namespace {

constexpr uint32_t kFormatGenerator = 0x537; // x^10 + x^8 + x^5 + x^4 + x^2 + x + 1
constexpr uint16_t kFormatMask = 0x5412;     // keeps the bits of a format from all being zero

int Distance(uint16_t a, uint16_t b)
{
	return int(std::bitset<15>(uint32_t(a ^ b)).count());
}

} // namespace

uint16_t FormatBits(int data)
{
	uint32_t rem = uint32_t(data & 31) << 10;
	for (int bit = 14; bit >= 10; --bit)
		if (rem & (1u << bit))
			rem ^= kFormatGenerator << (bit - 10);
	return uint16_t(((uint32_t(data & 31) << 10) | rem) ^ kFormatMask);
}

Format NearestFormat(uint16_t first, uint16_t second)
{
	Format best;
	for (int data = 0; data < 32; ++data) {
		const uint16_t bits = FormatBits(data);
		const int d = std::min(Distance(first, bits), Distance(second, bits));
		if (d < best.distance) {
			best.distance = d;
			best.data = data;
		}
	}
	if (best.distance > kMaxFormatDistance)
		best.data = -1;
	return best;
}

} // namespace kx::qr
