// SPDX-License-Identifier: Apache-2.0
#include "decode/RegionDecode.h"

#include "decode/LibraryReader.h"
#include "decode/ReadBarcodes.h"

#include <ZXing/BarcodeFormat.h>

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

ZXing::Results Read(const cv::Mat& image, const ZXing::DecodeHints& hints, bool libraryOnly = false)
{
	const cv::Mat pixels = image.isContinuous() ? image : image.clone();
	ZXing::ImageView view(nullptr, 0, 0, ZXing::ImageFormat::None);
	if (!RegionView(pixels, view))
		return {};
	return libraryOnly ? ZXing::LibraryReadBarcodes(view, hints) : ZXing::ReadBarcodes(view, hints);
}

DecodedText TextOf(const ZXing::Result& result)
{
	DecodedText out;
	out.text = result.text();
	out.format = ZXing::ToString(result.format());
	const ZXing::Position& p = result.position();
	const ZXing::PointI points[4] = {p.topLeft(), p.topRight(), p.bottomRight(), p.bottomLeft()};
	for (int i = 0; i < 4; ++i)
		out.corners[i] = cv::Point2f(float(points[i].x), float(points[i].y));
	return out;
}

} // namespace

bool DecodeRegionImage(const cv::Mat& image, const ZXing::DecodeHints& hints, DecodedText& out)
{
	const ZXing::Results results = Read(image, hints);
	if (results.empty())
		return false;
	out = TextOf(results.front());
	return true;
}

std::vector<DecodedText> DecodeRegionSymbols(const cv::Mat& image, const ZXing::DecodeHints& hints)
{
	std::vector<DecodedText> out;
	for (const ZXing::Result& r : Read(image, hints))
		out.push_back(TextOf(r));
	return out;
}

std::vector<DecodedText> DecodeWholeImage(const cv::Mat& image, const ZXing::DecodeHints& hints)
{
	std::vector<DecodedText> out;
	for (const ZXing::Result& r : Read(image, hints, true))
		if (r.isValid())
			out.push_back(TextOf(r));
	return out;
}

} // namespace kx
