// SPDX-License-Identifier: Apache-2.0
#include "decode/SetupLumImageView.h"

#include "decode/BinarizerEnum.h"

#include <stdexcept>

namespace ZXing {
// Converts an image to tightly packed 8-bit gray only when the local-average binarizer is going to
// read it; every other choice gets its view back untouched. A converted result is backed by lum,
// so lum must outlive the returned view.
inline namespace kxdecode {

ImageView SetupLumImageView(ImageView iv, LumImage& lum, const DecodeHints& hints)
{
	if (iv.format() == ImageFormat::None)
		throw std::invalid_argument("Invalid image format");

	if (static_cast<BinarizerEnum>(hints.binarizer()) != BinarizerEnum::LocalAverage)
		return iv;

	if (iv.format() != ImageFormat::Lum) {
		lum = LumImage(iv.width(), iv.height());
		const int r = RedIndex(iv.format());
		const int g = GreenIndex(iv.format());
		const int b = BlueIndex(iv.format());
		uint8_t* dst = lum.pixels();
		for (int y = 0; y < iv.height(); ++y)
			for (int x = 0; x < iv.width(); ++x) {
				// The weights add up to 1024, so the shift by 10 divides them out and 512 rounds
				// to nearest; white stays 255.
				const uint8_t* src = iv.data(x, y);
				*dst++ = static_cast<uint8_t>((306u * src[r] + 601u * src[g] + 117u * src[b] + 512u) >> 10);
			}
		return lum;
	}
	// Only the pixel step is tested, so gray rows with padding between them are not copied.
	if (iv.pixStride() != 1) {
		lum = LumImage(iv.width(), iv.height());
		uint8_t* dst = lum.pixels();
		for (int y = 0; y < iv.height(); ++y)
			for (int x = 0; x < iv.width(); ++x)
				*dst++ = *iv.data(x, y);
		return lum;
	}
	return iv;
}

} // namespace kxdecode
} // namespace ZXing
