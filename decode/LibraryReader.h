// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/Result.h>

namespace ZXing {
inline namespace kxdecode {

// The installed library's own whole-image reading function. Its definition is the one place that sees
// the library's declaration of ReadBarcodes, so that the driver of the same name never calls itself.
Results LibraryReadBarcodes(const ImageView& iv, const DecodeHints& hints);

} // namespace kxdecode
} // namespace ZXing
