// SPDX-License-Identifier: Apache-2.0
#include "decode/Binarizer.h"

namespace ZXing {
// Holds the matrices shared by the legacy binarizers and serves them whole, inverted or by row.
// This base computes no binarization: getBlackMatrix publishes binarizedMatrix_ as currentMatrix_,
// from which the inverted copy and the rows are then taken.
inline namespace kxdecode {

Binarizer::Binarizer(Ref<LuminanceSource> source)
	: source_(source),
	  width_(source.empty() ? 0 : source->getWidth()),
	  height_(source.empty() ? 0 : source->getHeight())
{}

Binarizer::~Binarizer() = default;

Ref<BitMatrixEx> Binarizer::getBlackMatrix(ErrorHandler& err_handler)
{
	if (err_handler.ErrCode())
		return Ref<BitMatrixEx>();
	currentMatrix_ = binarizedMatrix_;
	return currentMatrix_;
}

// Needs a current matrix from an earlier getBlackMatrix or getBlackRow call; without one it
// returns an empty handle and sets no error. The copy is stored only once complete, so a failed
// attempt is tried again next time.
Ref<BitMatrixEx> Binarizer::getInvertedMatrix(ErrorHandler& err_handler)
{
	if (currentMatrix_.empty())
		return Ref<BitMatrixEx>();
	if (invertedMatrix_.empty()) {
		Ref<BitMatrixEx> inverted(
			new BitMatrixEx(currentMatrix_->getWidth(), currentMatrix_->getHeight(), err_handler));
		if (err_handler.ErrCode())
			return Ref<BitMatrixEx>();
		inverted->copyOf(currentMatrix_, err_handler);
		if (err_handler.ErrCode())
			return Ref<BitMatrixEx>();
		inverted->flipAll();
		invertedMatrix_ = inverted;
	}
	return invertedMatrix_;
}

Ref<BitArrayEx> Binarizer::getBlackRow(int y, Ref<BitArrayEx> row, ErrorHandler& err_handler)
{
	if (currentMatrix_.empty()) {
		currentMatrix_ = getBlackMatrix(err_handler);
		if (err_handler.ErrCode())
			return Ref<BitArrayEx>();
	}
	// A binarizer may end without a matrix and without an error.
	if (currentMatrix_.empty())
		return Ref<BitArrayEx>();
	return currentMatrix_->getRow(y, row);
}

Ref<Binarizer> Binarizer::createBinarizer(Ref<LuminanceSource> source)
{
	return Ref<Binarizer>(new Binarizer(source));
}

ArrayRef<BINARIZER_BLOCK> Binarizer::getBlockArray(int size)
{
	ArrayRef<BINARIZER_BLOCK> blocks(size);
	for (int i = 0; i < blocks.size(); ++i) {
		blocks[i].sum = 0;
		// Opposite extremes, so that the first pixel value compared can replace both.
		blocks[i].min = 255;
		blocks[i].max = 0;
		blocks[i].threshold = 0;
	}
	return blocks;
}

} // namespace kxdecode
} // namespace ZXing
