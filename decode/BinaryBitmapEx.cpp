// SPDX-License-Identifier: Apache-2.0
#include "decode/BinaryBitmapEx.h"

#include "decode/BinarizerEnum.h"
#include "decode/ByteMasks.h"
#include "decode/LibraryReader.h"
#include "decode/LumImage.h"
#include "foundation/Log.h"

// The conversions below copy whole rows of the library's matrix, one byte a pixel.
#ifndef ZX_FAST_BIT_STORAGE
#error "zxing-cpp built without ZX_FAST_BIT_STORAGE: BitMatrix rows are not byte arrays"
#endif

namespace ZXing {
// Connects a legacy binarizer to the library's reader. readMultiple takes the binarizer's matrix,
// converts it once to the library's type, renders it as a gray image and passes that on with
// narrowed hints. Matrix and image are kept in mutable members that const methods fill without
// locking. The overloads taking an ErrorHandler go straight to the binarizer and bypass these
// copies.
inline namespace kxdecode {

BinaryBitmapEx::BinaryBitmapEx(Ref<Binarizer> binarizer, const ImageView& view)
	: ReaderBitmap(view), binarizer_(binarizer)
{}

BinaryBitmapEx::~BinaryBitmapEx() = default;

std::shared_ptr<const BitMatrix> BinaryBitmapEx::convertMatrix() const
{
	KX_LOGD("vrk BinaryBitmapEx getBlackMatrix");
	ErrorHandler err_handler;
	Ref<BitMatrixEx> legacy = binarizer_->getBlackMatrix(err_handler);
	// An empty handle counts as failure even without an error code, for instance when the image is
	// too narrow for the binarizer's block.
	if (err_handler.ErrCode() || legacy.empty())
		return nullptr;

	const int width = legacy->getWidth();
	const int height = legacy->getHeight();
	KX_LOGD("vrk BinaryBitmapEx getBlackMatrix w: %d, h:%d", width, height);
	auto matrix = std::make_shared<BitMatrix>(width, height);
	// An empty matrix has no row 0 to point at. Otherwise the rows lie back to back on both sides,
	// so one call converts them all.
	if (width > 0 && height > 0)
		NonzeroToMask(legacy->bits(), matrix->row(0).begin(), static_cast<size_t>(width) * height);
	return matrix;
}

std::shared_ptr<const BitMatrix> BinaryBitmapEx::getBlackMatrix() const
{
	// A separate flag, since null is a valid outcome for matrix_: a binarizer that failed is not
	// run again.
	if (!converted_) {
		matrix_ = convertMatrix();
		converted_ = true;
	}
	return matrix_;
}

Results BinaryBitmapEx::readMultiple(const DecodeHints& hints, int maxSymbols) const
{
	// An empty set of formats means all of them; only the matrix symbologies can be read here.
	BarcodeFormats formats = hints.formats().empty() ? BarcodeFormats(BarcodeFormat::MatrixCodes)
	                                                 : hints.formats() & BarcodeFormat::MatrixCodes;
	// Must stop here: passed on, the empty set would be read as all formats. Hints naming only
	// linear formats end this way.
	if (formats.empty())
		return {};
	std::shared_ptr<const BitMatrix> matrix = getBlackMatrix();
	if (!matrix)
		return {};

	DecodeHints layerHints = LayerHints(hints, maxSymbols);
	layerHints.setFormats(formats);
	layerHints.setBinarizer(HintsBinarizer::BoolCast);
	return LibraryReadBarcodes(rendered(*matrix), layerHints);
}

const LumImage& BinaryBitmapEx::rendered(const BitMatrix& matrix) const
{
	// Black 0 and white 255 for the normal pass; the inverted pass flips the same image.
	const size_t n = static_cast<size_t>(matrix.width()) * matrix.height();
	// On the normal pass the mask is reversed, so a black 1 or 255 becomes 0 and a white 0 becomes
	// 255; on the inverted pass black becomes 255.
	if (!rendered_) {
		rendered_ = std::make_unique<LumImage>(matrix.width(), matrix.height());
		if (n > 0)
			NonzeroToMask(matrix.row(0).begin(), rendered_->pixels(), n, !inverted());
		renderedInverted_ = inverted();
	} else if (renderedInverted_ != inverted()) {
		// Swaps 0 and 255 in place, so a reference returned earlier sees the change too.
		InvertBytes(rendered_->pixels(), n);
		renderedInverted_ = inverted();
	}
	return *rendered_;
}

Ref<BitMatrixEx> BinaryBitmapEx::getBlackMatrix(ErrorHandler& err_handler)
{
	Ref<BitMatrixEx> matrix = binarizer_->getBlackMatrix(err_handler);
	return err_handler.ErrCode() ? Ref<BitMatrixEx>() : matrix;
}

Ref<BitArrayEx> BinaryBitmapEx::getBlackRow(int y, Ref<BitArrayEx> row, ErrorHandler& err_handler)
{
	Ref<BitArrayEx> result = binarizer_->getBlackRow(y, row, err_handler);
	return err_handler.ErrCode() ? Ref<BitArrayEx>() : result;
}

Ref<BitMatrixEx> BinaryBitmapEx::getInvertedMatrix(ErrorHandler& err_handler)
{
	Ref<BitMatrixEx> matrix = binarizer_->getInvertedMatrix(err_handler);
	return err_handler.ErrCode() ? Ref<BitMatrixEx>() : matrix;
}

bool BinaryBitmapEx::isCropSupported() const
{
	Ref<LuminanceSource> source = getLuminanceSource();
	return !source.empty() && source->isCropSupported();
}

std::unique_ptr<BinaryBitmapEx> BinaryBitmapEx::crop(int left, int top, int width, int height,
                                                     ErrorHandler& err_handler) const
{
	Ref<LuminanceSource> source = getLuminanceSource();
	if (source.empty())
		return nullptr;
	Ref<LuminanceSource> cropped = source->crop(left, top, width, height, err_handler);
	if (err_handler.ErrCode() || cropped.empty())
		return nullptr;
	// createBinarizer is virtual, so a derived binarizer can carry its own strategy over to the
	// cropped source.
	return std::make_unique<BinaryBitmapEx>(binarizer_->createBinarizer(cropped), view());
}

std::unique_ptr<BinaryBitmapEx> BinaryBitmapEx::rotateCounterClockwise() const
{
	// Turns nothing: the new bitmap shares this binarizer and view but starts with empty caches.
	return std::make_unique<BinaryBitmapEx>(binarizer_, view());
}

} // namespace kxdecode
} // namespace ZXing
