// SPDX-License-Identifier: Apache-2.0
#include "LibraryReference.h"

#include <ZXing/ReadBarcode.h>

namespace kxtest {

// Forwards the image and hints unchanged to ZXing::ReadBarcodes and returns its results.
ZXing::Results LibraryReadBarcodes(const ZXing::ImageView& iv, const ZXing::DecodeHints& hints)
{
	return ZXing::ReadBarcodes(iv, hints);
}

} // namespace kxtest
