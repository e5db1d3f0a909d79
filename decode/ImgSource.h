// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "decode/LuminanceSource.h"

namespace ZXing {
inline namespace kxdecode {

// A luminance source over a dense 8-bit gray buffer, of which it keeps its own copy.
class KX_EXPORT ImgSource : public LuminanceSource
{
public:
	// An uncropped source over width x height bytes.
	static Ref<ImgSource> create(const unsigned char* pixels, int width, int height);
	// The rectangle (left, top, width, height) of a dataWidth x dataHeight buffer; null when it does not fit.
	static Ref<ImgSource> create(const unsigned char* pixels, int dataWidth, int dataHeight, int left, int top,
	                             int width, int height, ErrorHandler& err_handler);

	~ImgSource() override;

	// Points the source at a new uncropped buffer and recopies it.
	void reset(const unsigned char* pixels, int width, int height);

	ArrayRef<char> getRow(int y, ArrayRef<char> row, ErrorHandler& err_handler) const override;
	ArrayRef<char> getMatrix() const override;
	Ref<ByteMatrixEx> getByteMatrix() const override;
	bool isCropSupported() const override;
	Ref<LuminanceSource> crop(int left, int top, int width, int height, ErrorHandler& err_handler) const override;
	bool isRotateSupported() const override;
	Ref<LuminanceSource> rotateCounterClockwise(ErrorHandler& err_handler) const override;

private:
	ImgSource(const unsigned char* pixels, int dataWidth, int dataHeight, int left, int top, int width, int height);
	void makeGray();
	void makeGrayReset();

	ArrayRef<char> gray_;
	const unsigned char* pixels_;
	int dataWidth_;
	int dataHeight_;
	int left_;
	int top_;
};

} // namespace kxdecode
} // namespace ZXing
