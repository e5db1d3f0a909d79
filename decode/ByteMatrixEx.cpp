// SPDX-License-Identifier: Apache-2.0
#include "decode/ByteMatrixEx.h"

#include <algorithm>
#include <cstring>

namespace ZXing {
// Keeps a byte image in one dense vector with a table of row starts. The constructors share init,
// which zero-fills, and getByteRow turns a checked row number into a pointer into that storage.
inline namespace kxdecode {

ByteMatrixEx::ByteMatrixEx(int dimension)
{
	init(dimension, dimension);
}

ByteMatrixEx::ByteMatrixEx(int width, int height)
{
	init(width, height);
}

ByteMatrixEx::ByteMatrixEx(int width, int height, ArrayRef<char> source)
{
	init(width, height);
	// A short source leaves the remaining bytes at init's zero; a size init refused leaves bytes_
	// empty, so nothing is copied.
	size_t n = std::min(bytes_.size(), static_cast<size_t>(source.size()));
	if (n > 0)
		memcpy(bytes_.data(), source.data(), n);
}

void ByteMatrixEx::init(int width, int height)
{
	if (width < 1 || height < 1)
		return; // stays empty
	width_ = width;
	height_ = height;
	bytes_.assign(static_cast<size_t>(width) * height, 0);
	rowOffsets_.resize(height);
	for (int y = 0; y < height; ++y)
		rowOffsets_[y] = y * width;
}

unsigned char* ByteMatrixEx::getByteRow(int y, ErrorHandler& err_handler)
{
	if (y < 0 || y >= height_) {
		err_handler = IllegalArgumentErrorHandler("Requested row is outside the image.");
		return nullptr;
	}
	return bytes_.data() + rowOffsets_[y];
}

} // namespace kxdecode
} // namespace ZXing
