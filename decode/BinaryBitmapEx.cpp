// SPDX-License-Identifier: Apache-2.0
#include "decode/BinaryBitmapEx.h"

#include "decode/BinarizerEnum.h"
#include "decode/LibraryReader.h"
#include "decode/LumImage.h"
#include "foundation/Log.h"

namespace ZXing {
// Bridges the counted legacy matrices to the library's readers. For a read, the binarizer's matrix
// is converted once and cached, drawn as a black and white image, and passed to the library with
// hints adapted to it. The other methods forward to the binarizer and turn an error code into an
// empty reference.
inline namespace kxdecode {

namespace {

constexpr uint8_t kBlack = 0;
constexpr uint8_t kWhite = 255;
constexpr uint8_t kSet = 0xff; // the library's value of a black module

} // namespace

BinaryBitmapEx::BinaryBitmapEx(Ref<Binarizer> binarizer, const ImageView& view)
	: ReaderBitmap(view), binarizer_(binarizer)
{}

BinaryBitmapEx::~BinaryBitmapEx() = default;

std::shared_ptr<const BitMatrix> BinaryBitmapEx::convertMatrix() const
{
	KX_LOGD("vrk BinaryBitmapEx getBlackMatrix");
	ErrorHandler err_handler;
	Ref<BitMatrixEx> legacy = binarizer_->getBlackMatrix(err_handler);
	// Null covers both an error and a binarizer that ended without a matrix.
	if (err_handler.ErrCode() || legacy.empty())
		return nullptr;

	const int width = legacy->getWidth();
	const int height = legacy->getHeight();
	KX_LOGD("vrk BinaryBitmapEx getBlackMatrix w: %d, h:%d", width, height);
	auto matrix = std::make_shared<BitMatrix>(width, height);
	const unsigned char* bits = legacy->bits();
	// The legacy bytes lie row after row without padding, so one pointer runs through all of them.
	// Only set cells are written, because a new BitMatrix starts out with none set.
	for (int y = 0; y < height; ++y) {
		auto* row = matrix->row(y).begin();
		for (int x = 0; x < width; ++x, ++bits)
			if (*bits)
				row[x] = kSet;
	}
	return matrix;
}

std::shared_ptr<const BitMatrix> BinaryBitmapEx::getBlackMatrix() const
{
	// The flag is separate from the pointer so that a failed conversion, kept as null, is not
	// tried again on each request.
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
	// Checked before the matrix is requested, so a request for linear formats alone costs no
	// binarization. QRCode with EAN13 is cut to QRCode and goes on.
	if (formats.empty())
		return {};
	std::shared_ptr<const BitMatrix> matrix = getBlackMatrix();
	if (!matrix)
		return {};

	LumImage image(matrix->width(), matrix->height());
	uint8_t* dst = image.pixels();
	// Inversion happens only in the drawing: the colours swap places while the cached matrix stays
	// the same for both passes.
	const uint8_t black = inverted() ? kWhite : kBlack;
	const uint8_t white = inverted() ? kBlack : kWhite;
	for (int y = 0; y < matrix->height(); ++y)
		for (auto bit : matrix->row(y))
			*dst++ = bit ? black : white;

	DecodeHints layerHints = LayerHints(hints, maxSymbols);
	// Set after LayerHints so that these values win over the caller's: the reduced formats, and
	// the bool cast that takes pixel 0 as black. Another binarizer would threshold the finished
	// image again.
	layerHints.setFormats(formats);
	layerHints.setBinarizer(HintsBinarizer::BoolCast);
	return LibraryReadBarcodes(image, layerHints);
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
	// The crop is made on the source, not on the finished matrix, so the new bitmap binarizes the
	// cut-out afresh. A missing source, an error or an empty crop gives null.
	Ref<LuminanceSource> cropped = source->crop(left, top, width, height, err_handler);
	if (err_handler.ErrCode() || cropped.empty())
		return nullptr;
	return std::make_unique<BinaryBitmapEx>(binarizer_->createBinarizer(cropped), view());
}

std::unique_ptr<BinaryBitmapEx> BinaryBitmapEx::rotateCounterClockwise() const
{
	// Nothing is turned, in line with isRotateSupported: the new bitmap shares this binarizer but
	// starts with its own empty conversion cache.
	return std::make_unique<BinaryBitmapEx>(binarizer_, view());
}

} // namespace kxdecode
} // namespace ZXing
