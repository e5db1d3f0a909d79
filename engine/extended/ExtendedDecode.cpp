// SPDX-License-Identifier: Apache-2.0
#include "engine/extended/ExtendedDecode.h"

#include "decode/RegionDecode.h"
#include "decode/qr/QrGridRead.h"
#include "engine/ImageToFrame.h"
#include "engine/extended/BarCodes.h"
#include "engine/extended/CodeCorners.h"
#include "engine/extended/FrameCodes.h"
#include "engine/extended/LargeCodes.h"
#include "engine/extended/RetrySteps.h"
#include "engine/extended/ScanHints.h"
#include "engine/extended/SmallCodes.h"
#include "engine/stream/FrameStack.h"
#include "engine/stream/MotionBlur.h"
#include "foundation/Log.h"
#include "foundation/Timing.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

constexpr double kCombinedBlur = 1.0;
// The unsharp mask of the fused view, in its pixels (about two thirds of a module of 1 to 2 frame
// pixels, at twice the scale).
constexpr double kFusedSharpenSigma = 1.5;
constexpr float kFaintScore = kSmallCodes.wholeScore;

// The image a text came from, when it is not the region image of the fixed steps.
void ReadFromRetryImage(ImageResult& region, const cv::Mat& image)
{
	region.decodeWidth = image.cols;
	region.decodeHeight = image.rows;
	region.superResolved = false;
}

// The retry images of the steps, made from the detected crop (scaled down first: most frames never
// get here); map receives where the pixels of the image read lie in the frame.
bool ReadSteps(ImageResult& region, const RegionHistory& history, const ZXing::DecodeHints& hints,
               const cv::Mat& retried, const std::vector<int>& steps, DecodedText& text, RegionRead& read,
               Homography& map)
{
	for (int s : steps) {
		const cv::Mat image = RetryImage(s, retried);
		if (!DecodeRegionImage(image, hints, text))
			continue;
		KX_LOGD("recovery step %d read the region", s);
		read.step = s;
		read.fromRegionImage = false;
		ReadFromRetryImage(region, image);
		map = history.detectedToFrame * Resized(history.detected.size(), image.size());
		return true;
	}
	return false;
}

bool InsideCodeRead(const ImageResult& region, const std::vector<FrameCode>& codes)
{
	const cv::Point2f centre(float(region.boxX) + 0.5f * float(region.boxWidth),
	                         float(region.boxY) + 0.5f * float(region.boxHeight));
	return std::any_of(codes.begin(), codes.end(), [&](const FrameCode& c) { return Inside(c.read.corners, centre); });
}

// The crop warped to the corners the code's finder patterns give.
bool ReadAtCorners(ImageResult& region, const RegionHistory& history, const ZXing::DecodeHints& hints,
                   DecodedText& text, RegionRead& read, Homography& map)
{
	cv::Mat image;
	if (!ReadAtCodeCorners(history, hints, text, map, &image))
		return false;
	read.step = KX_STEP_CODE_CORNERS;
	read.fromRegionImage = false;
	ReadFromRetryImage(region, image);
	return true;
}

RegionRead Found(ImageResult& region, const DecodedText& text, RegionRead read, const Homography& map)
{
	region.text = text.text;
	region.format = text.format;
	region.codeType = CodeTypeOfFormat(text.format);
	TakeSymbol(text, read);
	MapCorners(map, text.corners, read.corners);
	return read;
}

// Region 0 read from the first of images that gives its text, by step: that image's index, -1
// for none; the corners are the image's, for the caller to map into the frame.
int ReadFirst(FrameScan& frame, const std::vector<cv::Mat>& images, const ZXing::DecodeHints& hints, int32_t step)
{
	DecodedText text;
	for (size_t i = 0; i < images.size(); ++i) {
		if (!DecodeRegionImage(images[i], hints, text))
			continue;
		RegionRead read;
		read.step = step;
		ReadFromRetryImage(frame.regions[0], images[i]);
		frame.reads[0] = Found(frame.regions[0], text, read, Homography::eye());
		return int(i);
	}
	return -1;
}

// The corners of a read moved into the frame.
void MapCorners(const Homography& toFrame, RegionRead& read)
{
	cv::Point2f corners[4];
	std::copy(read.corners, read.corners + 4, corners);
	kx::MapCorners(toFrame, corners, read.corners);
}

// A blur measured, and short enough to undo.
bool Undoable(cv::Point2f blur)
{
	const double length = std::hypot(double(blur.x), double(blur.y));
	return length > 0 && length <= kMaxDeblurLength;
}

} // namespace

RegionRead ReadRegion(ImageResult& region, const RegionHistory& history, const ScanRequest& request)
{
	ZXing::DecodeHints hints, first;
	int32_t step = KX_STEP_NONE;
	if (!HintsFor(region.codeType, request, hints, step))
		return RegionRead();
	RegionRead read;
	DecodedText text;
	// A linear code: lines across its bars before the library's search of every row and rotation.
	if (region.codeType == kCodeTypeOther && request.has(KX_SCAN_OTHER_CODES)
	    && ReadRegionBars(history.detected, text)) {
		read.step = KX_STEP_SCAN_LINES;
		ReadFromRetryImage(region, history.detected);
		return Found(region, text, read, history.detectedToFrame);
	}
	read.step = step;
	const bool plain = FirstHintsFor(region.codeType, request, first) && DecodeRegionImage(region.image, first, text);
	read.fromRegionImage = plain || DecodeRegionImage(region.image, hints, text);
	if (read.fromRegionImage)
		return Found(region, text, read, history.imageToFrame);
	Homography map;
	const bool corners = request.has(KX_SCAN_SMALL_CODES) && region.codeType != kCodeTypeOther;
	if (corners && request.codeCornersFirst && ReadAtCorners(region, history, hints, text, read, map))
		return Found(region, text, read, map);
	const bool recover = request.has(KX_SCAN_RECOVER);
	const cv::Mat retried = recover || request.has(KX_SCAN_HARD_CASES) ? RetryCrop(history.detected) : cv::Mat();
	if (recover
	    && ReadSteps(region, history, hints, retried, RetrySteps(retried, region.qrInfo.valid), text, read, map))
		return Found(region, text, read, map);
	// The library locates a QR code from its three finder patterns through one homography: our own
	// locator and grid sampler read the dense, curved and damaged codes it loses (and QR codes
	// whose broken patterns the classifier took for another kind).
	const bool qrLike = region.codeType == kCodeTypeQr || region.codeType == kCodeTypeOther;
	if (qrLike && request.has(KX_SCAN_HARD_CASES) && qr::ReadQrGrid(region.image, text)) {
		read.step = KX_STEP_QR_GRID;
		return Found(region, text, read, history.imageToFrame);
	}
	// A QR or no-code verdict may be a code of another kind: lines across any bars of the crop,
	// then the crop once more with every symbology.
	if (recover && request.has(KX_SCAN_OTHER_CODES) && region.codeType != kCodeTypeOther) {
		read.step = ReadRegionBars(history.detected, text)                          ? KX_STEP_SCAN_LINES
		            : DecodeRegionImage(history.detected, AnotherKindHints(), text) ? KX_STEP_OTHER_CODE
		                                                                            : KX_STEP_NONE;
		if (read.found()) {
			ReadFromRetryImage(region, history.detected);
			return Found(region, text, read, history.detectedToFrame);
		}
	}
	if (region.codeType == kCodeTypeOther)
		return RegionRead();
	if (request.has(KX_SCAN_LARGE_CODES) && ReadGrownCrop(region, history, hints, text, map)) {
		read.step = KX_STEP_GROWN_CROP;
		return Found(region, text, read, map);
	}
	if (request.has(KX_SCAN_HARD_CASES)
	    && ReadSteps(region, history, hints, retried, HardCaseSteps(retried), text, read, map))
		return Found(region, text, read, map);
	// Last for the whole pass's regions, so that every other step reads as without the option.
	if (corners && !request.codeCornersFirst && (recover || request.has(KX_SCAN_HARD_CASES))
	    && ReadAtCorners(region, history, hints, text, read, map))
		return Found(region, text, read, map);
	return RegionRead();
}

DecodeRun ExtendedDecode::decode(FrameScan& frame) const
{
	if (frame.regions.empty())
		return request_.has(KX_SCAN_LARGE_CODES) ? decodeWithoutRegions(frame) : DecodeRun{};
	frame.reads.assign(frame.regions.size(), RegionRead());
	frame.reads[0] = ReadRegion(frame.regions[0], frame.history[0], request_);
	frame.regionsDecoded = 1;
	if (!frame.reads[0].found())
		readStream(frame);
	if (request_.has(KX_SCAN_EVERY_CODE)) {
		if (frame.reads[0].found())
			AddCode(frame.codes, FrameCode{frame.reads[0], frame.regions[0].codeType, 0});
		decodeOthers(frame);
	}
	if (request_.has(KX_SCAN_LARGE_CODES))
		readWholeFrame(frame);
	return {true, frame.reads[0].found()};
}

bool ExtendedDecode::skips(const FrameScan& frame, size_t i) const
{
	if (!request_.has(KX_SCAN_SMALL_CODES) || i < frame.wholePassRegions)
		return false;
	// The many boxes of several passes: one inside a code read already is that code, or part of it.
	if (InsideCodeRead(frame.regions[i], frame.codes))
		return true;
	// A box only the option's lower threshold keeps is mostly texture: read when it looks like a QR code.
	return i < frame.scores.size() && frame.scores[i] < kFaintScore && frame.regions[i].codeType != kCodeTypeQr;
}

ScanRequest ExtendedDecode::requestFor(const FrameScan& frame, size_t i, const TimeStamp& start) const
{
	// The retries of the later regions only while their time lasts (an unlimited budget never
	// reads the clock, so that timing decides no count).
	ScanRequest request = request_;
	const bool timed = request_.retryBudgetMs != KX_RETRY_BUDGET_UNLIMITED;
	if (request_.retryBudgetMs < 0 || (timed && ElapsedMs(start, Now()) >= double(request_.retryBudgetMs)))
		request.flags &= ~uint32_t(KX_SCAN_RECOVER | KX_SCAN_LARGE_CODES | KX_SCAN_HARD_CASES);
	// A faint box gets the cheap retries alone.
	if (i < frame.scores.size() && frame.scores[i] < kFaintScore)
		request.flags &= ~uint32_t(KX_SCAN_LARGE_CODES | KX_SCAN_HARD_CASES);
	request.codeCornersFirst = request_.has(KX_SCAN_SMALL_CODES) && i >= frame.wholePassRegions;
	return request;
}

void ExtendedDecode::decodeOthers(FrameScan& frame) const
{
	const int limit = request_.maxRegions > 0 ? request_.maxRegions : KX_DEFAULT_MAX_REGIONS;
	const size_t count = std::min(frame.regions.size(), size_t(limit));
	TimeStamp start = Now();
	for (size_t i = 1; i < count; ++i) {
		// The boxes the small-codes option adds have a retry budget of their own: the whole pass's
		// regions spend theirs as without the option.
		if (i == frame.wholePassRegions && request_.has(KX_SCAN_SMALL_CODES))
			start = Now();
		if (skips(frame, i))
			continue;
		frame.reads[i] = ReadRegion(frame.regions[i], frame.history[i], requestFor(frame, i, start));
		if (frame.reads[i].found())
			AddCode(frame.codes, FrameCode{frame.reads[i], frame.regions[i].codeType, int32_t(i)});
		++frame.regionsDecoded;
	}
}

void ExtendedDecode::readStream(FrameScan& frame) const
{
	// A QR region with the request's hints, one the classifier called no code with the QR formats
	// alone (its views may show a code too faint for the classifier); other kinds are not tried.
	const ImageResult& region = frame.regions[0];
	ZXing::DecodeHints hints = QrHints();
	int32_t step = KX_STEP_NONE;
	if (region.codeType == kCodeTypeQr)
		HintsFor(kCodeTypeQr, request_, hints, step);
	else if (region.codeType != kCodeTypeNone)
		return;
	if (!readDeblurred(frame, hints) && stream_.views && !readFused(frame, hints))
		readCombined(frame, hints);
}

bool ExtendedDecode::readDeblurred(FrameScan& frame, const ZXing::DecodeHints& hints) const
{
	const RegionHistory& history = frame.history[0];
	if (!stream_.deblur || !stream_.views || history.detected.empty())
		return false;
	const cv::Point2f blur = BlurPath(frame.frame, *stream_.views);
	if (stream_.blur)
		*stream_.blur = blur;
	if (!Undoable(blur))
		return false;
	const cv::Mat sharp = Deblurred(history.detected, blur);
	// Small codes are read enlarged too, as the retries read them.
	std::vector<cv::Mat> images{sharp};
	if (std::max(sharp.cols, sharp.rows) <= kRetrySmallSide)
		images.push_back(RetryImage(KX_STEP_ENLARGED_2X, sharp));
	const int read = ReadFirst(frame, images, hints, KX_STEP_DEBLURRED);
	if (read >= 0)
		MapCorners(history.detectedToFrame * Resized(sharp.size(), images[size_t(read)].size()), frame.reads[0]);
	return read >= 0;
}

bool ExtendedDecode::readFused(FrameScan& frame, const ZXing::DecodeHints& hints) const
{
	cv::Rect rect;
	const cv::Mat fused = FusedView(frame.frame, *stream_.views, rect);
	if (fused.empty())
		return false;
	// Averaging at the finer scale leaves the modules soft: steepened, as the enlargements are.
	if (ReadFirst(frame, {fused, Sharpened(fused, kFusedSharpenSigma)}, hints, KX_STEP_FUSED) < 0)
		return false;
	const double s = 1.0 / kFusionScale;
	MapCorners(Translation(rect.x + 0.5 * s - 0.5, rect.y + 0.5 * s - 0.5) * Scaling(s, s), frame.reads[0]);
	return true;
}

bool ExtendedDecode::readCombined(FrameScan& frame, const ZXing::DecodeHints& hints) const
{
	cv::Rect rect;
	cv::Mat combined = CombinedView(frame.frame, *stream_.views, rect);
	if (combined.empty())
		return false;
	DecodedText text;
	// What averaging leaves of the noise is grain a pixel wide, which a light blur evens out; the
	// views share the hand's motion, so its blur, undone on the average, leaves less noise than on
	// one frame.
	const cv::Point2f blur = stream_.blur ? *stream_.blur : cv::Point2f();
	if (!DecodeRegionImage(combined, hints, text)) {
		cv::Mat smooth;
		cv::GaussianBlur(combined, smooth, cv::Size(0, 0), kCombinedBlur);
		if (!DecodeRegionImage(smooth, hints, text)
		    && (!Undoable(blur) || !DecodeRegionImage(Deblurred(combined, blur), hints, text)))
			return false;
	}
	RegionRead read;
	read.step = KX_STEP_COMBINED;
	ReadFromRetryImage(frame.regions[0], combined);
	frame.reads[0] = Found(frame.regions[0], text, read, Translation(rect.x, rect.y));
	return true;
}

DecodeRun ExtendedDecode::decodeWithoutRegions(FrameScan& frame) const
{
	// A code that fills the frame may give the detector nothing to box: the whole frame, as region 0.
	const std::vector<FrameCode> codes =
		WholeFrameCodes(frame.frame, request_, WholeFrameWorthReading(frame.detection, request_));
	if (codes.empty())
		return {};
	ImageResult whole;
	whole.image = frame.frame;
	const cv::Rect all(0, 0, frame.frame.cols, frame.frame.rows);
	PlaceRegion(whole, all, all);
	whole.decodeWidth = frame.frame.cols;
	whole.decodeHeight = frame.frame.rows;
	whole.codeType = codes[0].codeType;
	whole.text = codes[0].read.text;
	whole.format = codes[0].read.format;
	frame.regions.assign(1, whole);
	frame.reads.assign(1, codes[0].read);
	if (request_.has(KX_SCAN_EVERY_CODE))
		for (const FrameCode& code : codes)
			AddCode(frame.codes, code);
	return {true, true};
}

bool ExtendedDecode::wholePassRead(const FrameScan& frame) const
{
	const auto readAtOnce = [](const RegionRead& r) { return r.atOnce(); };
	if (!request_.has(KX_SCAN_SMALL_CODES))
		return frame.regionsDecoded == int32_t(frame.regions.size())
		       && std::all_of(frame.reads.begin(), frame.reads.end(), readAtOnce);
	// The option's added boxes, many of them texture, leave the doubt to the whole pass's own regions;
	// a frame where it found none is read whole, as without the option.
	const size_t own = std::min(frame.wholePassRegions, frame.reads.size());
	const size_t limit = size_t(request_.maxRegions > 0 ? request_.maxRegions : KX_DEFAULT_MAX_REGIONS);
	return own > 0 && own <= limit && std::all_of(frame.reads.begin(), frame.reads.begin() + own, readAtOnce);
}

void ExtendedDecode::readWholeFrame(FrameScan& frame) const
{
	// Only where the regions leave doubt: a region that gave no text or needed a retry (a hard
	// frame, where the detector may have missed others too), or regions beyond the limit. Most
	// frames with codes never pay for it.
	const bool every = request_.has(KX_SCAN_EVERY_CODE);
	if (wholePassRead(frame) || (!every && frame.reads[0].found()))
		return;
	for (const FrameCode& code : WholeFrameCodes(frame.frame, request_, WholeFrameReadsAll(request_))) {
		if (every) {
			AddCode(frame.codes, code);
			continue;
		}
		// The frame's one text, reported as region 0's.
		ImageResult& region = frame.regions[0];
		region.text = code.read.text;
		region.format = code.read.format;
		region.codeType = code.codeType;
		region.decodeWidth = frame.frame.cols;
		region.decodeHeight = frame.frame.rows;
		region.superResolved = false;
		frame.reads[0] = code.read;
		return;
	}
}

std::unique_ptr<DecodePolicy> PolicyFor(const ScanRequest& request)
{
	if (request.flags == 0)
		return std::make_unique<FixedDecode>();
	return std::make_unique<ExtendedDecode>(request);
}

} // namespace kx
