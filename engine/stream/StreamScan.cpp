// SPDX-License-Identifier: Apache-2.0
// The stream option: a frame of a stream first looks where the stream's codes were, without the
// detector; the detector runs when that reads nothing, every few frames, or when the scene changed.
#include "engine/QRCodeManager.h"

#include "calculators/CodeClassityCalculator.h"
#include "detection/CodeDetectPostprocesCalculator.h"
#include "engine/extended/ExtendedDecode.h"
#include "engine/FrameRecords.h"
#include "engine/stream/Tracking.h"
#include "foundation/Log.h"

#include <algorithm>

namespace {

// A stream's frames try the cheapest retries alone: the next frame comes sooner than the others
// would end (without even those, small codes on approach are read frames later). A look where
// the codes were never reads the whole frame: that is the detector's frame to pay for.
kx::ScanRequest StreamRequest(const kx::ScanRequest& request, bool tracked)
{
	kx::ScanRequest stream = request;
	stream.lightRetries = true;
	if (tracked)
		stream.flags &= ~uint32_t(KX_SCAN_LARGE_CODES);
	return stream;
}

} // namespace

bool QRCodeManager::RunTracked(cv::Mat& image, const QRRatioInfo& ratio, const kx::ScanRequest& request,
                               kx::StreamState& stream, CodeInfoResult* codeResult, CodePointLocationInfo& location,
                               kx::ScanOutcome& outcome)
{
	kx::FrameScan frame;
	frame.frame = image;
	std::vector<cv::Rect> boxes;
	kx::TrackedRegions(image, stream, request.trackMargin, frame, boxes);
	if (frame.regions.empty())
		return false;
	// No code where it was (the classifier sees none there): the detector's frame, without decoding
	// what is not there.
	frame.classes = noMediapipe::CodeClassityCalculator().InferenceProcess(frame.crops);
	if (std::none_of(frame.classes.begin(), frame.classes.end(), [](int c) { return c == kx::kCodeTypeQr; }))
		return false;
	// Scratch records: a look that reads nothing leaves the caller's as they were.
	CodeInfoResult result = *codeResult;
	CodePointLocationInfo where = location;
	where.detectTime = 0;
	ZoomInfoResult zoom;
	std::vector<cv::Rect> zoomBoxes{boxes[0]};
	bool flag = false;
	CodeDetectPostprocesCalculator().zoomCalculate(image.cols, image.rows, zoomBoxes, ratio, zoom, flag);
	kx::WriteFound(zoom, &result);
	WarpInfo warp{true, false};
	std::vector<QRInformation> infos;
	kx::ScanOutcome look;
	const kx::ExtendedDecode policy(StreamRequest(request, true), &stream.views);
	RunStages(frame, boxes, warp, infos, policy, &result, where, look);
	// Found where it was but not read: the detector would find the same region, so it waits for
	// its turn; a look that finds no code there hands the frame to the detector.
	const bool found = look.primary.found() || !look.codes.empty() || look.primaryType == kx::kCodeTypeQr;
	if (!found)
		return false;
	*codeResult = result;
	location = where;
	outcome = std::move(look);
	outcome.stream.tracked = true;
	return true;
}

int32_t QRCodeManager::RunStreamScan(cv::Mat& image, std::vector<cv::Rect>& boxes, const QRRatioInfo& ratio,
                                     ZoomInfoResult& zoom, WarpInfo& warp, std::vector<QRInformation>& infos,
                                     CodeInfoResult* codeResult, CodePointLocationInfo& location,
                                     const kx::ScanRequest& request, kx::ScanOutcome& outcome)
{
	kx::StreamState& stream = kx::Streams().Use(request.streamId, image.size(), request.has(KX_SCAN_STREAM_RESET));
	int32_t ret = 0;
	if (kx::ShouldTrack(stream, request) && RunTracked(image, ratio, request, stream, codeResult, location, outcome)) {
		++stream.framesSinceDetection;
		KX_LOGD("stream %u: read where its codes were", request.streamId);
	} else {
		stream.framesSinceDetection = 0;
		const kx::ExtendedDecode policy(StreamRequest(request, false), &stream.views);
		ret = RunScan(image, boxes, ratio, zoom, warp, infos, codeResult, location, policy, outcome);
	}
	kx::NoteFrame(stream, image, outcome, request.has(KX_SCAN_EVERY_CODE));
	return ret;
}
