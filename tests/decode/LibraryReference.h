// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/Result.h>

namespace kxtest {

// The installed library's own ReadBarcodes, the reference the driver is held against.
ZXing::Results LibraryReadBarcodes(const ZXing::ImageView& iv, const ZXing::DecodeHints& hints);

} // namespace kxtest
