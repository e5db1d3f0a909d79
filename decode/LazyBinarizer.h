// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "decode/GlobalHistogramBinarizerEx.h"

namespace ZXing {
inline namespace kxdecode {

// A binarizer that binarizes once, on the first request of its matrix or of a row, and keeps the
// result; a subclass says how in binarizeImage.
class KX_EXPORT LazyBinarizer : public GlobalHistogramBinarizerEx
{
public:
	using GlobalHistogramBinarizerEx::GlobalHistogramBinarizerEx;

	Ref<BitMatrixEx> getBlackMatrix(ErrorHandler& err_handler) override;
	Ref<BitArrayEx> getBlackRow(int y, Ref<BitArrayEx> row, ErrorHandler& err_handler) override;

protected:
	// Fills binarizedMatrix_, or reports why it cannot.
	virtual void binarizeImage(ErrorHandler& err_handler) = 0;

private:
	// False when the binarization failed.
	bool binarized(ErrorHandler& err_handler);
};

} // namespace kxdecode
} // namespace ZXing
