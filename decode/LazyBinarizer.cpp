// SPDX-License-Identifier: Apache-2.0
#include "decode/LazyBinarizer.h"

namespace ZXing {
// Both accessors first make sure binarizedMatrix_ is filled, then call Binarizer's version by
// name, past any override in GlobalHistogramBinarizerEx.
inline namespace kxdecode {

bool LazyBinarizer::binarized(ErrorHandler& err_handler)
{
	// A failed attempt that leaves the matrix empty is tried again on the next request.
	if (!binarizedMatrix_.empty())
		return true;
	binarizeImage(err_handler);
	return !err_handler.ErrCode();
}

Ref<BitMatrixEx> LazyBinarizer::getBlackMatrix(ErrorHandler& err_handler)
{
	if (!binarized(err_handler))
		return Ref<BitMatrixEx>();
	return Binarizer::getBlackMatrix(err_handler);
}

Ref<BitArrayEx> LazyBinarizer::getBlackRow(int y, Ref<BitArrayEx> row, ErrorHandler& err_handler)
{
	if (!binarized(err_handler))
		return Ref<BitArrayEx>();
	return Binarizer::getBlackRow(y, row, err_handler);
}

} // namespace kxdecode
} // namespace ZXing
