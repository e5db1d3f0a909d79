// SPDX-License-Identifier: Apache-2.0
#pragma once

// A QR code's format information: its error-correction level and data mask, 15 bits carried twice.

#include <cstdint>

namespace kx::qr {

// The format's five data bits (level, then mask) as its 15 masked bits.
uint16_t FormatBits(int data);

// The format nearest to the two copies read (either may be the right one); distance receives
// the wrong bits of the nearer copy. data is -1 when no format is within kMaxFormatDistance.
struct Format
{
	int data = -1;
	int distance = 99;

	bool valid() const { return data >= 0; }
};
Format NearestFormat(uint16_t first, uint16_t second);

// Format information with more wrong bits than this is not trusted.
constexpr int kMaxFormatDistance = 3;

} // namespace kx::qr
