// SPDX-License-Identifier: Apache-2.0
#include "decode/RegionDecode.h"

#include "decode/LibraryReader.h"
#include "decode/ReadBarcodes.h"

namespace kx {

namespace {

// The view of a region image the decoder can read; false for a format it has none for.
bool RegionView(const cv::Mat& image, ZXing::ImageView& view)
{
	if (image.empty() || image.depth() != CV_8U)
		return false;
	ZXing::ImageFormat format;
	switch (image.channels()) {
	case 1: format = ZXing::ImageFormat::Lum; break;
	case 3: format = ZXing::ImageFormat::BGR; break;
	case 4: format = ZXing::ImageFormat::BGRX; break;
	default: return false;
	}
	view = ZXing::ImageView(image.data, image.cols, image.rows, format, image.cols * image.channels(), image.channels());
	return true;
}

} // namespace

ZXing::DecodeHints PipelineHints()
{
	ZXing::DecodeHints hints;
	hints.setTryHarder(true)
	    .setTryRotate(true)
	    .setTryDownscale(true)
	    .setIsPure(false)
	    .setDownscaleFactor(3)
	    .setDownscaleThreshold(500)
	    .setMinLineCount(2)
	    .setMaxNumberOfSymbols(255)
	    .setFormats(ZXing::BarcodeFormat::None)
	    .setBinarizer(ZXing::Binarizer::LocalAverage)
	    .setEanAddOnSymbol(ZXing::EanAddOnSymbol::Ignore)
	    .setReturnErrors(false);
	return hints;
}

ZXing::DecodeHints QrHints()
{
	ZXing::DecodeHints hints = PipelineHints();
	hints.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::MicroQRCode).setMaxNumberOfSymbols(1);
	return hints;
}

bool DecodeRegionImage(const cv::Mat& image, const ZXing::DecodeHints& hints, DecodedText& out)
{
	const cv::Mat pixels = image.isContinuous() ? image : image.clone();
	ZXing::ImageView view(nullptr, 0, 0, ZXing::ImageFormat::None);
	if (!RegionView(pixels, view))
		return false;
	const ZXing::Results results = ZXing::ReadBarcodes(view, hints);
	if (results.empty() || !ZXing::LibraryText(results.front(), out.text))
		return false;
	out.format = ZXing::LibraryFormatName(results.front().format());
	return true;
}

} // namespace kx
