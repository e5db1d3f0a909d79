// SPDX-License-Identifier: Apache-2.0
#include "decode/CreateBitmap.h"

#include "decode/AdaptiveThresholdMeanBinarizer.h"
#include "decode/BinaryBitmapEx.h"
#include "decode/FastWindowBinarizer.h"
#include "decode/HybridBinarizerZx.h"
#include "decode/ImgSource.h"
#include "decode/LibraryBinarizerBitmap.h"
#include "decode/SimpleAdaptiveBinarizer.h"

#include <cstdint>
#include <vector>

namespace ZXing {
inline namespace kxdecode {

namespace {

// The legacy source reads the first width x height bytes of the view as a dense gray image, exact for
// the dense gray regions and layers of the pipeline. A view whose pixels do not span that many bytes
// (negative or overlapping strides) is gathered through its strides instead of being read past its end.
Ref<ImgSource> CreateSource(const ImageView& iv)
{
	const int w = iv.width();
	const int h = iv.height();
	if (w <= 0 || h <= 0)
		return ImgSource::create(nullptr, 0, 0);
	const int64_t extent = int64_t(h - 1) * iv.rowStride() + int64_t(w - 1) * iv.pixStride() + 1;
	if (iv.pixStride() > 0 && iv.rowStride() > 0 && extent >= int64_t(w) * h)
		return ImgSource::create(iv.data(0, 0), w, h);

	std::vector<uint8_t> gray(static_cast<size_t>(w) * h);
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			gray[static_cast<size_t>(y) * w + x] = *iv.data(x, y);
	return ImgSource::create(gray.data(), w, h); // the source keeps its own copy
}

std::unique_ptr<ReaderBitmap> LegacyBitmap(Binarizer* binarizer, const ImageView& iv)
{
	return std::make_unique<BinaryBitmapEx>(Ref<Binarizer>(binarizer), iv);
}

} // namespace

std::unique_ptr<ReaderBitmap> CreateBitmap(BinarizerEnum binarizer, const ImageView& iv)
{
	switch (binarizer) {
	case BinarizerEnum::LocalAverage: return std::make_unique<HybridBinarizerZx>(iv);
	case BinarizerEnum::FastWindow: return LegacyBitmap(new FastWindowBinarizer(CreateSource(iv)), iv);
	case BinarizerEnum::SimpleAdaptive: return LegacyBitmap(new SimpleAdaptiveBinarizer(CreateSource(iv)), iv);
	case BinarizerEnum::AdaptiveThresholdMean:
		return LegacyBitmap(new AdaptiveThresholdMeanBinarizer(CreateSource(iv)), iv);
	case BinarizerEnum::GlobalHistogram:
		return std::make_unique<LibraryBinarizerBitmap>(iv, HintsBinarizer::GlobalHistogram);
	case BinarizerEnum::FixedThreshold:
		return std::make_unique<LibraryBinarizerBitmap>(iv, HintsBinarizer::FixedThreshold);
	case BinarizerEnum::BoolCast: return std::make_unique<LibraryBinarizerBitmap>(iv, HintsBinarizer::BoolCast);
	}
	return nullptr;
}

} // namespace kxdecode
} // namespace ZXing
