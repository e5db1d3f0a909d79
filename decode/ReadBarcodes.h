// SPDX-License-Identifier: Apache-2.0
#pragma once

// Deliberately not <ZXing/ReadBarcode.h>: the library's functions of the same names must stay out of
// sight wherever the driver is called.
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/Result.h>

namespace ZXing {
inline namespace kxdecode {

// The symbols of the first binarization strategy (local average, fast window, simple adaptive) that finds any.
Results ReadBarcodes(const ImageView& iv, const DecodeHints& hints);

// The first symbol of ReadBarcodes with a budget of one, or an invalid result.
Result ReadBarcode(const ImageView& iv, const DecodeHints& hints);

} // namespace kxdecode
} // namespace ZXing
