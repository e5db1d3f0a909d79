// SPDX-License-Identifier: Apache-2.0
#include "engine/extended/LargeCodes.h"

#include "engine/DecodePolicy.h"
#include "engine/extended/BarCodes.h"
#include "engine/extended/ScanHints.h"

#include <ZXing/BarcodeFormat.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace kx {

namespace {

// A 100 x 40 box at (50, 10) gets margins of 75 and 30, so it grows to 250 x 100 at (-25, -20).
// Clipping to a large enough frame leaves 225 x 80 at (0, 0).
cv::Rect GrownRect(const ImageResult& region, cv::Size frame)
{
	const int mx = int(kGrownMargin * region.boxWidth), my = int(kGrownMargin * region.boxHeight);
	const cv::Rect grown(region.boxX - mx, region.boxY - my, region.boxWidth + 2 * mx, region.boxHeight + 2 * my);
	return grown & cv::Rect(0, 0, frame.width, frame.height);
}

ZXing::DecodeHints WholeFrameHints(const ScanRequest& request)
{
	ZXing::DecodeHints hints = PipelineHints();
	ZXing::BarcodeFormats formats = ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::MicroQRCode;
	if (request.has(KX_SCAN_OTHER_CODES))
		formats |= ZXing::BarcodeFormat::DataMatrix | ZXing::BarcodeFormat::Aztec;
	hints.setFormats(formats).setTryRotate(false);
	// The same limit as wanted in WholeFrameCodes; the two must change together.
	hints.setMaxNumberOfSymbols(request.has(KX_SCAN_EVERY_CODE) ? 255 : 1);
	return hints;
}

} // namespace

bool ReadGrownCrop(const ImageResult& region, const RegionHistory& history, const ZXing::DecodeHints& hints,
                   DecodedText& text, Homography& map)
{
	if (history.frame.empty() || region.boxWidth <= 0 || region.boxHeight <= 0)
		return false;
	const cv::Rect grown = GrownRect(region, history.frame.size());
	// Clipping at the frame's edge can leave no more than detection already had. One longer side
	// is enough to go on: 300 x 200 against 320 x 180 is still read.
	if (grown.width <= history.detected.cols && grown.height <= history.detected.rows)
		return false;
	if (!DecodeRegionImage(history.frame(grown), hints, text))
		return false;
	// The crop is cut unscaled, so its top left corner is the whole mapping. On a false return map
	// stays as it was.
	map = Translation(grown.x, grown.y);
	return true;
}

WholeFrameReads WholeFrameWorthReading(const DetectionEvidence& detection, const ScanRequest& request)
{
	WholeFrameReads reads = WholeFrameReadsAll(request);
	// Only the matrix read depends on the detector; bars keeps what the request allows. A logit of
	// -1.5 is a probability of about 0.18.
	reads.matrix = detection.candidates > 0 || detection.bestScore >= kWholeFrameScore;
	return reads;
}

WholeFrameReads WholeFrameReadsAll(const ScanRequest& request)
{
	return {true, request.has(KX_SCAN_OTHER_CODES)};
}

std::vector<FrameCode> WholeFrameCodes(const cv::Mat& frame, const ScanRequest& request, WholeFrameReads reads)
{
	std::vector<FrameCode> codes;
	if (frame.empty() || !reads.any())
		return codes;
	// A 2560 x 1440 frame gives 0.5 and is read at 1280 x 720; a smaller frame is never enlarged.
	const double s = std::min(1.0, double(kWholeFrameSide) / std::max(frame.cols, frame.rows));
	cv::Mat scaled = frame;
	if (s < 1.0)
		cv::resize(frame, scaled, cv::Size(std::max(1, int(frame.cols * s)), std::max(1, int(frame.rows * s))), 0, 0,
		           cv::INTER_AREA);
	// Taken from the two real sizes, not from s, because truncating to whole pixels can scale the
	// axes slightly differently.
	const Homography map = Resized(frame.size(), scaled.size());
	std::vector<DecodedText> texts =
		reads.matrix ? DecodeWholeImage(scaled, WholeFrameHints(request)) : std::vector<DecodedText>();
	const int wanted = request.has(KX_SCAN_EVERY_CODE) ? 255 : 1;
	// Bars fill only the places left: 3 matrix texts of 255 leave 252, and a request for one code
	// skips them once a matrix code is read.
	if (reads.bars && int(texts.size()) < wanted)
		for (DecodedText& text : BarCodesIn(scaled, wanted - int(texts.size())))
			texts.push_back(std::move(text));
	for (const DecodedText& text : texts) {
		FrameCode code;
		TakeSymbol(text, code.read);
		code.read.step = KX_STEP_WHOLE_FRAME;
		MapCorners(map, text.corners, code.read.corners);
		code.codeType = CodeTypeOfFormat(text.format);
		code.region = -1;
		codes.push_back(code);
	}
	return codes;
}

} // namespace kx
