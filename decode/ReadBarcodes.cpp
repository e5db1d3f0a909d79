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
#include <memory>

namespace ZXing {
inline namespace kxdecode {

namespace {

constexpr int kAttempts = 3; // local average, fast window, simple adaptive

int CostMs(clock_t t0)
{
	return static_cast<int>((clock() - t0) / 1000);
}

bool SameView(const ImageView& a, const ImageView& b)
{
	return a.data(0, 0) == b.data(0, 0) && a.width() == b.width() && a.height() == b.height()
	       && a.format() == b.format() && a.pixStride() == b.pixStride() && a.rowStride() == b.rowStride();
}

// The attempts read the same layers whenever they read the caller's view itself (a gray region, as
// the pipeline's always are): the layers are averaged once and kept for the later attempts. A
// view of an attempt's own luminance copy is never kept.
class Layers
{
public:
	explicit Layers(const ImageView& input) : input_(input) {}

	const std::vector<ImageView>& of(const ImageView& view, const DecodeHints& hints)
	{
		if (!pyramid_ || !SameView(view, view_) || !SameView(view, input_)) {
			pyramid_ = std::make_unique<LumImagePyramid>(view, hints.tryDownscale() ? hints.downscaleThreshold() : 0,
			                                             hints.downscaleFactor());
			view_ = view;
		}
		return pyramid_->layers;
	}

private:
	ImageView input_;
	std::unique_ptr<LumImagePyramid> pyramid_;
	ImageView view_{nullptr, 0, 0, ImageFormat::None};
};

} // namespace

Results ReadBarcodes(const ImageView& iv, const DecodeHints& hints)
{
	KX_LOGD("vrk ReadBarcodes begin");
	const clock_t t0 = clock();

	Layers layers(iv);
	for (int i = 0; i < kAttempts; ++i) {
		const auto binarizer = static_cast<BinarizerEnum>(i);
		DecodeHints attemptHints = hints;
		attemptHints.setBinarizer(static_cast<HintsBinarizer>(i));
		LumImage lum;
		const ImageView view = SetupLumImageView(iv, lum, attemptHints);

		if (attemptHints.isPure())
			return {CreateBitmap(binarizer, view)->read(attemptHints)};

		Results results;
		int budget = attemptHints.maxNumberOfSymbols();
		for (const ImageView& layer : layers.of(view, attemptHints))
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
