// SPDX-License-Identifier: Apache-2.0
#pragma once

// Byte-per-pixel conversions between the legacy matrices, the library's matrices and the gray
// images the readers see, eight pixels at a time.

#include <cstddef>
#include <cstdint>

namespace ZXing {
inline namespace kxdecode {

// dst[i] = 0xFF where src[i] is nonzero, 0 elsewhere; the other way round with invert.
void NonzeroToMask(const uint8_t* src, uint8_t* dst, size_t n, bool invert = false);

// Every byte of p flipped (x ^ 0xFF).
void InvertBytes(uint8_t* p, size_t n);

} // namespace kxdecode
} // namespace ZXing
