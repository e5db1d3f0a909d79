// SPDX-License-Identifier: Apache-2.0
// The stream option: a frame of a stream first looks where the stream's codes were, without the
// detector; the detector runs when that reads nothing, every few frames, or when the scene changed.
#include "engine/QRCodeManager.h"

#include "calculators/CodeClassityCalculator.h"
#include "detection/CodeDetectPostprocesCalculator.h"
#include "engine/extended/ExtendedDecode.h"
#include "engine/FrameJob.h"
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

bool QRCodeManager::RunTracked(kx::FrameJob& job, const kx::ScanRequest& request, kx::StreamState& stream,
                               kx::ScanOutcome& outcome)
{
	const cv::Mat& image = job.image;
	kx::FrameScan frame;
	frame.frame = image;
	// Scratch records: a look that reads nothing leaves the caller's as they were.
	kx::FrameJob scratch;
	scratch.image = image;
	scratch.ratio = job.ratio;
	kx::TrackedRegions(image, stream, request.trackMargin, frame, scratch.boxes);
	if (frame.regions.empty())
		return false;
	// No code where it was (the classifier sees none there): the detector's frame, without decoding
	// what is not there.
	frame.classes = noMediapipe::CodeClassityCalculator().InferenceProcess(frame.crops);
	if (std::none_of(frame.classes.begin(), frame.classes.end(), [](int c) { return c == kx::kCodeTypeQr; }))
		return false;
	CodeInfoResult result = *job.codeResult;
	scratch.codeResult = &result;
	scratch.location = job.location;
	scratch.location.detectTime = 0;
	std::vector<cv::Rect> zoomBoxes{scratch.boxes[0]};
	bool flag = false;
	CodeDetectPostprocesCalculator().zoomCalculate(image.cols, image.rows, zoomBoxes, scratch.ratio, scratch.zoom,
	                                               flag);
	kx::WriteFound(scratch.zoom, &result);
	kx::ScanOutcome look;
	const kx::ExtendedDecode policy(StreamRequest(request, true), &stream.views);
	RunStages(frame, scratch, policy, look);
	// Found where it was but not read: the detector would find the same region, so it waits for
	// its turn; a look that finds no code there hands the frame to the detector.
	const bool found = look.primary.found() || !look.codes.empty() || look.primaryType == kx::kCodeTypeQr;
	if (!found)
		return false;
	*job.codeResult = result;
	job.location = scratch.location;
	outcome = std::move(look);
	outcome.stream.tracked = true;
	return true;
}

int32_t QRCodeManager::RunStreamScan(kx::FrameJob& job, const kx::ScanRequest& request, kx::ScanOutcome& outcome)
{
	const cv::Mat& image = job.image;
	kx::StreamState& stream = kx::Streams().Use(request.streamId, image.size(), request.has(KX_SCAN_STREAM_RESET));
	int32_t ret = 0;
	if (kx::ShouldTrack(stream, request) && RunTracked(job, request, stream, outcome)) {
		++stream.framesSinceDetection;
		KX_LOGD("stream %u: read where its codes were", request.streamId);
	} else {
		stream.framesSinceDetection = 0;
		const kx::ExtendedDecode policy(StreamRequest(request, false), &stream.views);
		ret = RunScan(job, policy, outcome);
	}
	kx::NoteFrame(stream, image, outcome, request.has(KX_SCAN_EVERY_CODE));
	return ret;
}
