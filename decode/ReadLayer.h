// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "decode/ReaderBitmap.h"

#include <ZXing/DecodeHints.h>
#include <ZXing/Result.h>

namespace ZXing {
inline namespace kxdecode {

// Reads one pyramid layer's bitmap in the normal and then the inverted pass. New symbols (positions
// scaled to an input of inputWidth) are appended to results, each spending one of budget; returns
// false as soon as the budget is below 1.
bool ReadLayer(ReaderBitmap& bitmap, int inputWidth, const DecodeHints& hints, Results& results, int& budget);

} // namespace kxdecode
} // namespace ZXing
