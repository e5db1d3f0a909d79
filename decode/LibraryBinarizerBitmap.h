// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "decode/BinarizerEnum.h"
#include "decode/LumImage.h"
#include "decode/ReaderBitmap.h"

namespace ZXing {
inline namespace kxdecode {

// A layer binarized by one of the library's own binarizers, read by the library on the layer's gray image.
class KX_EXPORT LibraryBinarizerBitmap : public ReaderBitmap
{
public:
	LibraryBinarizerBitmap(const ImageView& view, HintsBinarizer binarizer);

	Results readMultiple(const DecodeHints& hints, int maxSymbols) const override;

	HintsBinarizer binarizer() const { return binarizer_; }

protected:
	// Called before each library read; the local-average bitmap logs there.
	virtual void beforeRead() const {}

private:
	// The image whose library binarization is the inverse of the layer's.
	LumImage invertedImage() const;

	HintsBinarizer binarizer_;
};

// The gray image of a view (first byte of a Lum pixel, the weighted mean of a colour pixel), each
// value mapped through f.
template <typename F>
LumImage RenderLum(const ImageView& iv, F f)
{
	LumImage lum(iv.width(), iv.height());
	uint8_t* dst = lum.pixels();
	const bool gray = iv.format() == ImageFormat::Lum;
	const int r = RedIndex(iv.format()), g = GreenIndex(iv.format()), b = BlueIndex(iv.format());
	for (int y = 0; y < iv.height(); ++y) {
		const uint8_t* p = iv.data(0, y);
		for (int x = 0; x < iv.width(); ++x, p += iv.pixStride())
			*dst++ = f(gray ? p[0] : RGBToLum(p[r], p[g], p[b]));
	}
	return lum;
}

} // namespace kxdecode
} // namespace ZXing
