// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "decode/LibraryBinarizerBitmap.h"

namespace ZXing {
inline namespace kxdecode {

// The library's local-average binarizer (global histogram below 40 pixels a side), which also
// serves the linear readers, with the layer's block grid logged when it binarizes.
class KX_EXPORT HybridBinarizerZx : public LibraryBinarizerBitmap
{
public:
	explicit HybridBinarizerZx(const ImageView& view);

protected:
	void beforeRead() const override;

private:
	mutable bool logged_ = false;
};

} // namespace kxdecode
} // namespace ZXing
