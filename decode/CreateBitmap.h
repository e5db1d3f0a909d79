// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "decode/BinarizerEnum.h"
#include "decode/ReaderBitmap.h"

#include <ZXing/ImageView.h>

#include <memory>

namespace ZXing {
inline namespace kxdecode {

// The bitmap of one binarization strategy over a view; null for a value outside BinarizerEnum.
KX_EXPORT std::unique_ptr<ReaderBitmap> CreateBitmap(BinarizerEnum binarizer, const ImageView& iv);

} // namespace kxdecode
} // namespace ZXing
