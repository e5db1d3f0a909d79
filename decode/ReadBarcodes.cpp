// SPDX-License-Identifier: Apache-2.0
#include "decode/ReadBarcodes.h"

#include "decode/BinarizerEnum.h"
#include "decode/CreateBitmap.h"
#include "decode/LibraryReader.h"
#include "decode/LumImagePyramid.h"
#include "decode/ReadLayer.h"
#include "decode/SetupLumImageView.h"
#include "foundation/Log.h"

#include <ctime>

namespace ZXing {
inline namespace kxdecode {

namespace {

constexpr int kAttempts = 3; // local average, fast window, simple adaptive

int CostMs(clock_t t0)
{
	return static_cast<int>((clock() - t0) / 1000);
}

} // namespace

Results ReadBarcodes(const ImageView& iv, const DecodeHints& hints)
{
	KX_LOGD("vrk ReadBarcodes begin");
	const clock_t t0 = clock();

	for (int i = 0; i < kAttempts; ++i) {
		const auto binarizer = static_cast<BinarizerEnum>(i);
		DecodeHints attemptHints = hints;
		attemptHints.setBinarizer(static_cast<HintsBinarizer>(i));
		LumImage lum;
		const ImageView view = SetupLumImageView(iv, lum, attemptHints);

		if (attemptHints.isPure())
			return {CreateBitmap(binarizer, view)->read(attemptHints)};

		LumImagePyramid pyramid(view, attemptHints.tryDownscale() ? attemptHints.downscaleThreshold() : 0,
								attemptHints.downscaleFactor());
		Results results;
		int budget = attemptHints.maxNumberOfSymbols();
		for (const ImageView& layer : pyramid.layers)
			if (!ReadLayer(*CreateBitmap(binarizer, layer), iv.width(), attemptHints, results, budget))
				return results;
		if (!results.empty()) {
			KX_LOGD("vrk ReadBarcodes success use binarizer:%d end, cost time: %d", i, CostMs(t0));
			return results;
		}
	}
	KX_LOGD("vrk ReadBarcodes fail cost time: %d", CostMs(t0));
	return {};
}

Result ReadBarcode(const ImageView& iv, const DecodeHints& hints)
{
	DecodeHints single = hints;
	single.setMaxNumberOfSymbols(1);
	Results found = ReadBarcodes(iv, single);
	return found.empty() ? LibraryNoResult() : std::move(found.front());
}

} // namespace kxdecode
} // namespace ZXing
