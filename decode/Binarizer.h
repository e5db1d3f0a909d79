// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
// The library's settings header declares an enumeration of the same name; it must be read first.
#include <ZXing/DecodeHints.h>

#include "decode/Array.h"
#include "decode/BinarizerBlock.h"
#include "decode/BitArrayEx.h"
#include "decode/BitMatrixEx.h"
#include "decode/Counted.h"
#include "decode/ErrorHandler.h"
#include "decode/LuminanceSource.h"

namespace ZXing {
inline namespace kxdecode {

// Base of the legacy binarizers: a source, the stored binarization and its inverted copy.
class KX_EXPORT Binarizer : public Counted
{
public:
	explicit Binarizer(Ref<LuminanceSource> source);
	~Binarizer() override;

	virtual Ref<BitMatrixEx> getBlackMatrix(ErrorHandler& err_handler);
	virtual Ref<BitMatrixEx> getInvertedMatrix(ErrorHandler& err_handler);
	virtual Ref<BitArrayEx> getBlackRow(int y, Ref<BitArrayEx> row, ErrorHandler& err_handler);
	virtual Ref<Binarizer> createBinarizer(Ref<LuminanceSource> source);

	Ref<LuminanceSource> getLuminanceSource() const { return source_; }
	int getWidth() const { return width_; }
	int getHeight() const { return height_; }
	int rotateCounterClockwise() { return 0; }
	int rotateCounterClockwise45() { return 0; }
	ArrayRef<BINARIZER_BLOCK> getBlockArray(int size);

protected:
	Ref<LuminanceSource> source_;
	int width_;
	int height_;
	Ref<BitMatrixEx> currentMatrix_;
	Ref<BitMatrixEx> binarizedMatrix_;
	Ref<BitMatrixEx> invertedMatrix_;
};

} // namespace kxdecode
} // namespace ZXing
