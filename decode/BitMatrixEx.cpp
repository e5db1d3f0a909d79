// SPDX-License-Identifier: Apache-2.0
#include "decode/BitMatrixEx.h"

#include <cstring>

namespace ZXing {
// Keeps a matrix with one byte per cell, row after row, and offers copying, flipping, region and
// row access on it. The constructors and copyOf go through init, which allocates zeroed storage,
// so the error handler must be checked before a new matrix is used. Region calls check their
// bounds first and change nothing when they fail.
inline namespace kxdecode {

BitMatrixEx::BitMatrixEx(int dimension, ErrorHandler& err_handler)
{
	init(dimension, dimension, err_handler);
}

BitMatrixEx::BitMatrixEx(int width, int height, ErrorHandler& err_handler)
{
	init(width, height, err_handler);
}

BitMatrixEx::BitMatrixEx(int width, int height, const unsigned char* bits, ErrorHandler& err_handler)
{
	init(width, height, err_handler);
	// The input must hold width x height bytes without row padding. They are copied as they are,
	// while the flips by XOR expect cells of 0 or 1.
	if (err_handler.ErrCode() == 0 && bits)
		memcpy(bits_.data(), bits, static_cast<size_t>(width) * height);
}

void BitMatrixEx::init(int width, int height, ErrorHandler& err_handler)
{
	if (width < 1 || height < 1) {
		err_handler = IllegalArgumentErrorHandler("Both dimensions must be greater than 0");
		return;
	}
	width_ = width;
	height_ = height;
	rowSize_ = width;
	// Fresh arrays replace the old handles, so another holder of the previous storage keeps its
	// data.
	bits_ = new Array<unsigned char>(width * height);
	rowOffsets_ = new Array<int>(height);
	for (int y = 0; y < height; ++y)
		rowOffsets_[y] = y * width;
}

void BitMatrixEx::copyOf(Ref<BitMatrixEx> other, ErrorHandler& err_handler)
{
	if (other.empty()) {
		err_handler = IllegalArgumentErrorHandler("Both dimensions must be greater than 0");
		return;
	}
	// Allocates storage of its own, so later changes to this matrix do not reach the other one.
	init(other->getWidth(), other->getHeight(), err_handler);
	if (err_handler.ErrCode())
		return;
	for (int y = 0; y < height_; ++y)
		memcpy(getRowBoolPtr(y), other->getRowBoolPtr(y), width_);
}

void BitMatrixEx::flip(int x, int y)
{
	// The coordinates are not checked and must lie inside the matrix.
	unsigned char& v = bits_[rowOffsets_[y] + x];
	v = v ? 0 : 1;
}

void BitMatrixEx::flipAll()
{
	unsigned char* p = bits();
	// XOR swaps 0 and 1 only; a cell holding 255 would become 254 and still count as set.
	for (int i = 0, n = width_ * height_; i < n; ++i)
		p[i] ^= 1;
}

void BitMatrixEx::clear()
{
	if (bits())
		memset(bits(), 0, static_cast<size_t>(width_) * height_);
}

void BitMatrixEx::getRowBool(int y, bool* row) const
{
	const unsigned char* src = getRowBoolPtr(y);
	for (int x = 0; x < width_; ++x)
		row[x] = src[x] != 0;
}

void BitMatrixEx::setRowBool(int y, const bool* row)
{
	unsigned char* dst = getRowBoolPtr(y);
	for (int x = 0; x < width_; ++x)
		dst[x] = row[x] ? 1 : 0;
}

bool BitMatrixEx::checkRegion(int left, int top, int width, int height, ErrorHandler& err_handler) const
{
	// Negative offsets are ruled out first, which keeps the subtractions further down in range. In
	// a matrix 10 wide, left 8 with width 3 fails because only 2 columns remain.
	if (top < 0 || left < 0) {
		err_handler = IllegalArgumentErrorHandler("Left and top must be nonnegative");
		return false;
	}
	if (height < 1 || width < 1) {
		err_handler = IllegalArgumentErrorHandler("Height and width must be at least 1");
		return false;
	}
	// Compared as differences so that large arguments cannot overflow.
	if (width > width_ - left || height > height_ - top) {
		err_handler = IllegalArgumentErrorHandler("The region must fit inside the matrix");
		return false;
	}
	return true;
}

void BitMatrixEx::setRegion(int left, int top, int width, int height, ErrorHandler& err_handler)
{
	if (!checkRegion(left, top, width, height, err_handler))
		return;
	for (int y = top; y < top + height; ++y)
		memset(getRowBoolPtr(y) + left, 1, width);
}

void BitMatrixEx::flipRegion(int left, int top, int width, int height, ErrorHandler& err_handler)
{
	if (!checkRegion(left, top, width, height, err_handler))
		return;
	for (int y = top; y < top + height; ++y) {
		unsigned char* row = getRowBoolPtr(y);
		for (int x = left; x < left + width; ++x)
			row[x] ^= 1;
	}
}

Ref<BitArrayEx> BitMatrixEx::getRow(int y, Ref<BitArrayEx> row) const
{
	if (y < 0 || y >= height_)
		return Ref<BitArrayEx>();
	// A row that is too short is replaced through the local handle, so the caller must use the
	// returned one. A longer row is reused, and its bits beyond the matrix width stay as they
	// were.
	if (row.empty() || row->getSize() < width_)
		row = new BitArrayEx(width_);
	row->setBits(getRowBoolPtr(y), width_);
	return row;
}

ArrayRef<int> BitMatrixEx::getTopLeftOnBit() const
{
	const unsigned char* p = bits();
	// Row order decides: this is the leftmost set cell of the topmost row that has one, not the
	// corner of a bounding box. At width 10, index 23 gives x 3 and y 2.
	for (int i = 0, n = width_ * height_; i < n; ++i)
		if (p[i]) {
			ArrayRef<int> res(2);
			res[0] = i % width_;
			res[1] = i / width_;
			return res;
		}
	return ArrayRef<int>();
}

ArrayRef<int> BitMatrixEx::getBottomRightOnBit() const
{
	const unsigned char* p = bits();
	// The same scan from the end finds the rightmost set cell of the lowest row that has one; a
	// matrix with no set cell gives an empty reference.
	for (int i = width_ * height_ - 1; i >= 0; --i)
		if (p[i]) {
			ArrayRef<int> res(2);
			res[0] = i % width_;
			res[1] = i / width_;
			return res;
		}
	return ArrayRef<int>();
}

} // namespace kxdecode
} // namespace ZXing
