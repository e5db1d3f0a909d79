// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "decode/Array.h"
#include "decode/Counted.h"
#include "decode/ErrorHandler.h"

#include <vector>

namespace ZXing {
inline namespace kxdecode {

// A width x height byte image of the legacy framework.
class KX_EXPORT ByteMatrixEx : public Counted
{
public:
	explicit ByteMatrixEx(int dimension);
	ByteMatrixEx(int width, int height);
	// Copies the first width x height bytes of source (fewer when the source is shorter).
	ByteMatrixEx(int width, int height, ArrayRef<char> source);

	int getWidth() const { return width_; }
	int getHeight() const { return height_; }
	// Row y, or null with "Requested row is outside the image." for y outside the matrix.
	unsigned char* getByteRow(int y, ErrorHandler& err_handler);
	unsigned char* bytes() { return bytes_.empty() ? nullptr : bytes_.data(); }

private:
	void init(int width, int height);

	int width_ = 0;
	int height_ = 0;
	std::vector<unsigned char> bytes_;
	std::vector<int> rowOffsets_;
};

} // namespace kxdecode
} // namespace ZXing
