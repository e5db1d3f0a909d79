// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "decode/Binarizer.h"
#include "decode/LumImage.h"
#include "decode/ReaderBitmap.h"

#include <ZXing/BitMatrix.h>

#include <memory>

namespace ZXing {
inline namespace kxdecode {

// Hands a legacy binarizer's matrix to the library's readers: the matrix is rendered black 0 /
// white 255 (flipped for the inverted pass) and read with the library's bool cast, so that the
// readers see exactly its black pixels. The formats are cut to the matrix symbologies, since a
// legacy binarizer provides no pattern rows for the linear readers.
class KX_EXPORT BinaryBitmapEx : public ReaderBitmap
{
public:
	BinaryBitmapEx(Ref<Binarizer> binarizer, const ImageView& view);
	~BinaryBitmapEx() override;

	// The library-side matrix, computed on the first request and kept; null when the binarizer fails.
	std::shared_ptr<const BitMatrix> getBlackMatrix() const;
	Results readMultiple(const DecodeHints& hints, int maxSymbols) const override;

	// The legacy side, forwarded to the binarizer.
	Ref<BitMatrixEx> getBlackMatrix(ErrorHandler& err_handler);
	Ref<BitArrayEx> getBlackRow(int y, Ref<BitArrayEx> row, ErrorHandler& err_handler);
	Ref<BitMatrixEx> getInvertedMatrix(ErrorHandler& err_handler);
	int getWidth() const { return binarizer_->getWidth(); }
	int getHeight() const { return binarizer_->getHeight(); }
	Ref<LuminanceSource> getLuminanceSource() const { return binarizer_->getLuminanceSource(); }
	bool isCropSupported() const;
	std::unique_ptr<BinaryBitmapEx> crop(int left, int top, int width, int height, ErrorHandler& err_handler) const;
	bool isRotateSupported() const { return false; }
	std::unique_ptr<BinaryBitmapEx> rotateCounterClockwise() const;
	ArrayRef<BINARIZER_BLOCK> getBlockArray(int size) { return binarizer_->getBlockArray(size); }

private:
	std::shared_ptr<const BitMatrix> convertMatrix() const;
	// The matrix as the readers see it, rendered once and flipped in place for the other pass.
	const LumImage& rendered(const BitMatrix& matrix) const;

	Ref<Binarizer> binarizer_;
	mutable bool converted_ = false;
	mutable std::shared_ptr<const BitMatrix> matrix_;
	mutable std::unique_ptr<LumImage> rendered_;
	mutable bool renderedInverted_ = false;
};

} // namespace kxdecode
} // namespace ZXing
