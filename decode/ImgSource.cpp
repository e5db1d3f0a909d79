// SPDX-License-Identifier: Apache-2.0
#include "decode/ImgSource.h"

#include <algorithm>
#include <cstring>

namespace ZXing {
// Serves rows, matrices and crops of an 8-bit gray buffer. The create functions build the object
// and then call makeGray, which copies the whole data buffer into gray_, even for a crop. getRow
// and getMatrix read that copy through left_ and top_, while crop and rotateCounterClockwise start
// again from the borrowed pixels_. The caller's buffer must therefore still be valid when those
// two are called.
inline namespace kxdecode {

namespace {

// Any side of zero or less gives 0, and the product is formed in size_t, so it is not limited to
// the range of int.
size_t Area(int width, int height)
{
	return width > 0 && height > 0 ? static_cast<size_t>(width) * height : 0;
}

} // namespace

ImgSource::ImgSource(const unsigned char* pixels, int dataWidth, int dataHeight, int left, int top, int width,
                     int height)
	: LuminanceSource(std::max(width, 0), std::max(height, 0)),
	  pixels_(pixels),
	  dataWidth_(std::max(dataWidth, 0)),
	  dataHeight_(std::max(dataHeight, 0)),
	  left_(left),
	  top_(top)
{}

ImgSource::~ImgSource() = default;

Ref<ImgSource> ImgSource::create(const unsigned char* pixels, int width, int height)
{
	Ref<ImgSource> source(new ImgSource(pixels, width, height, 0, 0, width, height));
	source->makeGray();
	return source;
}

// With dataWidth 100 and left 60, a width of 50 is refused because only 40 columns remain. The
// caller then gets a null reference and the reason in err_handler.
Ref<ImgSource> ImgSource::create(const unsigned char* pixels, int dataWidth, int dataHeight, int left, int top,
                                 int width, int height, ErrorHandler& err_handler)
{
	// Differences instead of sums, so that no argument can overflow the test.
	if (left < 0 || top < 0 || width < 0 || height < 0 || dataWidth - left < width || dataHeight - top < height) {
		err_handler = IllegalArgumentErrorHandler("Crop rectangle does not fit within image data.");
		return Ref<ImgSource>();
	}
	Ref<ImgSource> source(new ImgSource(pixels, dataWidth, dataHeight, left, top, width, height));
	source->makeGray();
	return source;
}

void ImgSource::makeGray()
{
	size_t n = Area(dataWidth_, dataHeight_);
	gray_ = new Array<char>(static_cast<int>(n));
	if (n > 0 && pixels_)
		memcpy(gray_.data(), pixels_, n);
}

// Keeps the present array when it is large enough, so after a switch to a smaller image gray_ can
// be longer than the image. Its length must not be taken for the pixel count.
void ImgSource::makeGrayReset()
{
	size_t n = Area(dataWidth_, dataHeight_);
	// A larger buffer than the first one gets a larger copy rather than an overrun.
	if (gray_.empty() || static_cast<size_t>(gray_.size()) < n)
		gray_ = new Array<char>(static_cast<int>(n));
	if (n > 0 && pixels_)
		memcpy(gray_.data(), pixels_, n);
}

void ImgSource::reset(const unsigned char* pixels, int width, int height)
{
	// The pointer and sizes have to be set before makeGrayReset, which copies according to them.
	// Any earlier crop is dropped.
	pixels_ = pixels;
	width_ = dataWidth_ = std::max(width, 0);
	height_ = dataHeight_ = std::max(height, 0);
	left_ = top_ = 0;
	makeGrayReset();
}

// y counts from the top of the crop. With dataWidth_ 100, top_ 10 and left_ 20, row 5 starts at 15
// * 100 + 20 = 1520. A row passed in is reused if it holds width_ bytes, and may be longer.
ArrayRef<char> ImgSource::getRow(int y, ArrayRef<char> row, ErrorHandler& err_handler) const
{
	if (y < 0 || y >= height_) {
		err_handler = IllegalArgumentErrorHandler("Requested row is outside the image");
		return ArrayRef<char>();
	}
	if (row.empty() || row.size() < width_)
		row = new Array<char>(width_);
	if (width_ > 0)
		memcpy(row.data(), gray_.data() + static_cast<size_t>(y + top_) * dataWidth_ + left_, width_);
	return row;
}

ArrayRef<char> ImgSource::getMatrix() const
{
	// Equal sizes imply that left_ and top_ are 0, since create refuses a rectangle that sticks
	// out.
	if (width_ == dataWidth_ && height_ == dataHeight_)
		return gray_;
	ArrayRef<char> matrix(static_cast<int>(Area(width_, height_)));
	if (matrix.size() == 0)
		return matrix;
	const char* src = gray_.data() + static_cast<size_t>(top_) * dataWidth_ + left_;
	// A crop of full width has no gaps between its rows, so one copy does.
	if (width_ == dataWidth_) {
		memcpy(matrix.data(), src, Area(width_, height_));
		return matrix;
	}
	for (int y = 0; y < height_; ++y)
		memcpy(matrix.data() + static_cast<size_t>(y) * width_, src + static_cast<size_t>(y) * dataWidth_, width_);
	return matrix;
}

Ref<ByteMatrixEx> ImgSource::getByteMatrix() const
{
	return Ref<ByteMatrixEx>(new ByteMatrixEx(width_, height_, getMatrix()));
}

bool ImgSource::isCropSupported() const
{
	return true;
}

Ref<LuminanceSource> ImgSource::crop(int left, int top, int width, int height, ErrorHandler& err_handler) const
{
	// Offsets add up across nested crops: 5 within a crop at 10 becomes 15 in the data buffer.
	return create(pixels_, dataWidth_, dataHeight_, left_ + left, top_ + top, width, height, err_handler);
}

bool ImgSource::isRotateSupported() const
{
	return false;
}

Ref<LuminanceSource> ImgSource::rotateCounterClockwise(ErrorHandler& err_handler) const
{
	// Only the rectangle turns; no pixel is moved.
	return create(pixels_, dataWidth_, dataHeight_, top_, left_, height_, width_, err_handler);
}

} // namespace kxdecode
} // namespace ZXing
