// SPDX-License-Identifier: Apache-2.0
#include "decode/LibraryBinarizerBitmap.h"

#include "decode/LibraryReader.h"

namespace ZXing {
inline namespace kxdecode {

namespace {

constexpr uint8_t kFixedThreshold = 127;
constexpr uint8_t kBlack = 0;
constexpr uint8_t kWhite = 255;

} // namespace

LibraryBinarizerBitmap::LibraryBinarizerBitmap(const ImageView& view, HintsBinarizer binarizer)
	: ReaderBitmap(view), binarizer_(binarizer)
{}

// The library 1.4 has no inverted reading. The threshold binarizers get their exact flipped matrix
// (black where the pixel is above the threshold), read as a bool cast of black 0 / white 255. The
// local-average and histogram binarizers get the negative image: their thresholds are local or
// global means, which negate with the image, so the result is the flipped matrix except at pixels
// lying exactly on their threshold; the linear readers get the inverted rows as well.
LumImage LibraryBinarizerBitmap::invertedImage() const
{
	switch (binarizer_) {
	case HintsBinarizer::FixedThreshold:
		return RenderLum(view(), [](uint8_t v) { return v > kFixedThreshold ? kBlack : kWhite; });
	case HintsBinarizer::BoolCast: return RenderLum(view(), [](uint8_t v) { return v > 0 ? kBlack : kWhite; });
	default: return RenderLum(view(), [](uint8_t v) { return static_cast<uint8_t>(kWhite - v); });
	}
}

Results LibraryBinarizerBitmap::readMultiple(const DecodeHints& hints, int maxSymbols) const
{
	beforeRead();
	DecodeHints layerHints = LayerHints(hints, maxSymbols);
	layerHints.setBinarizer(binarizer_);
	if (!inverted())
		return LibraryReadBarcodes(view(), layerHints);

	LumImage image = invertedImage();
	if (binarizer_ == HintsBinarizer::FixedThreshold)
		layerHints.setBinarizer(HintsBinarizer::BoolCast);
	return LibraryReadBarcodes(image, layerHints);
}

} // namespace kxdecode
} // namespace ZXing
