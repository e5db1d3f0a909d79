// SPDX-License-Identifier: Apache-2.0
#include "decode/RegionDecode.h"

#include "decode/LibraryReader.h"
#include "decode/ReadBarcodes.h"

namespace kx {

namespace {

// The view of a region image the decoder can read; false for a format it has none for.
bool RegionView(const cv::Mat& image, ZXing::ImageView& view)
{
	// The formats below take one byte a channel, so other depths are refused; view is left as it
	// was on every false.
	if (image.empty() || image.depth() != CV_8U)
		return false;
	ZXing::ImageFormat format;
	switch (image.channels()) {
	case 1: format = ZXing::ImageFormat::Lum; break;
	case 3: format = ZXing::ImageFormat::BGR; break;
	case 4: format = ZXing::ImageFormat::BGRX; break;
	default: return false;
	}
	// The row stride is computed, not taken from image.step, so rows must lie without gaps: 640
	// BGR columns give 1920 bytes a row.
	view =
		ZXing::ImageView(image.data, image.cols, image.rows, format, image.cols * image.channels(), image.channels());
	return true;
}

ZXing::Results Read(const cv::Mat& image, const ZXing::DecodeHints& hints, bool libraryOnly = false)
{
	// A crop of a wider image has gaps between its rows, which clone closes. pixels must outlive
	// the read, as view only points into its data.
	const cv::Mat pixels = image.isContinuous() ? image : image.clone();
	ZXing::ImageView view(nullptr, 0, 0, ZXing::ImageFormat::None);
	if (!RegionView(pixels, view))
		return {};
	return libraryOnly ? ZXing::LibraryReadBarcodes(view, hints) : ZXing::ReadBarcodes(view, hints);
}

// The text, bytes, symbology and corners of a result; false when the library failed on them.
bool TextOf(const ZXing::Result& result, DecodedText& out)
{
	// When either call fails, format, corners and mirrored keep what out held before.
	if (!ZXing::LibraryText(result, out.text) || !ZXing::LibraryBytes(result, out.bytes, out.content, out.eci))
		return false;
	out.format = ZXing::LibraryFormatName(result.format());
	const ZXing::Position& p = result.position();
	const ZXing::PointI points[4] = {p.topLeft(), p.topRight(), p.bottomRight(), p.bottomLeft()};
	for (int i = 0; i < 4; ++i)
		out.corners[i] = cv::Point2f(float(points[i].x), float(points[i].y));
	out.mirrored = result.isMirrored();
	return true;
}

} // namespace

bool DecodeRegionImage(const cv::Mat& image, const ZXing::DecodeHints& hints, DecodedText& out)
{
	const ZXing::Results results = Read(image, hints);
	// Only the front result counts: if its text fails, the answer is false even with others behind
	// it.
	return !results.empty() && TextOf(results.front(), out);
}

std::vector<DecodedText> DecodeRegionSymbols(const cv::Mat& image, const ZXing::DecodeHints& hints)
{
	std::vector<DecodedText> out;
	DecodedText text;
	// A symbol whose text fails is skipped and the rest still follow, so out can be shorter than
	// the driver's list.
	for (const ZXing::Result& r : Read(image, hints))
		if (TextOf(r, text))
			out.push_back(text);
	return out;
}

std::vector<DecodedText> DecodeWholeImage(const cv::Mat& image, const ZXing::DecodeHints& hints)
{
	std::vector<DecodedText> out;
	DecodedText text;
	for (const ZXing::Result& r : Read(image, hints, true))
		if (r.isValid() && TextOf(r, text))
			out.push_back(text);
	return out;
}

} // namespace kx
