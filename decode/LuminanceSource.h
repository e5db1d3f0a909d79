// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "decode/Array.h"
#include "decode/ByteMatrixEx.h"
#include "decode/Counted.h"
#include "decode/ErrorHandler.h"

#include <string>

namespace ZXing {
inline namespace kxdecode {

// A gray image as the legacy binarizers read it: rows and the whole matrix of 8-bit luminance.
class KX_EXPORT LuminanceSource : public Counted
{
public:
	LuminanceSource(int width, int height);
	~LuminanceSource() override;

	virtual ArrayRef<char> getRow(int y, ArrayRef<char> row, ErrorHandler& err_handler) const = 0;
	virtual ArrayRef<char> getMatrix() const = 0;
	virtual Ref<ByteMatrixEx> getByteMatrix() const = 0;
	virtual bool isCropSupported() const;
	virtual Ref<LuminanceSource> crop(int left, int top, int width, int height, ErrorHandler& err_handler) const;
	virtual bool isRotateSupported() const;
	virtual Ref<LuminanceSource> rotateCounterClockwise(ErrorHandler& err_handler) const;

	int getWidth() const { return width_; }
	int getHeight() const { return height_; }

	// One text line per row: "#" for the darkest quarter, then "+", ".", and a blank for the lightest.
	operator std::string() const;

protected:
	int width_;
	int height_;
};

} // namespace kxdecode
} // namespace ZXing
