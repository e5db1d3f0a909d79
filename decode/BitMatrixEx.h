// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "decode/Array.h"
#include "decode/BitArrayEx.h"
#include "decode/Counted.h"
#include "decode/ErrorHandler.h"

namespace ZXing {
inline namespace kxdecode {

// The legacy binarizers' result: one byte per pixel, nonzero is black, row y at y x width.
class KX_EXPORT BitMatrixEx : public Counted
{
public:
	BitMatrixEx(int dimension, ErrorHandler& err_handler);
	BitMatrixEx(int width, int height, ErrorHandler& err_handler);
	BitMatrixEx(int width, int height, const unsigned char* bits, ErrorHandler& err_handler);

	// Takes the size and the pixels of other.
	void copyOf(Ref<BitMatrixEx> other, ErrorHandler& err_handler);

	int getWidth() const { return width_; }
	int getHeight() const { return height_; }
	bool get(int x, int y) const { return bits_[rowOffsets_[y] + x] != 0; }
	void set(int x, int y) { bits_[rowOffsets_[y] + x] = 1; }
	void flip(int x, int y);
	void flipAll();
	void clear();

	unsigned char* getRowBoolPtr(int y) const { return bits_.data() + rowOffsets_[y]; }
	void getRowBool(int y, bool* row) const;
	void setRowBool(int y, const bool* row);

	void setRegion(int left, int top, int width, int height, ErrorHandler& err_handler);
	void flipRegion(int left, int top, int width, int height, ErrorHandler& err_handler);

	// Row y in row when it is long enough, else in a new row; null for y outside the matrix.
	Ref<BitArrayEx> getRow(int y, Ref<BitArrayEx> row) const;
	// {x, y} of the first / last black pixel in row-major order, or an empty handle.
	ArrayRef<int> getTopLeftOnBit() const;
	ArrayRef<int> getBottomRightOnBit() const;

	unsigned char* bits() const { return bits_.data(); }

private:
	void init(int width, int height, ErrorHandler& err_handler);
	bool checkRegion(int left, int top, int width, int height, ErrorHandler& err_handler) const;

	int width_ = 0;
	int height_ = 0;
	int rowSize_ = 0;
	ArrayRef<unsigned char> bits_;
	ArrayRef<int> rowOffsets_;
};

} // namespace kxdecode
} // namespace ZXing
