// SPDX-License-Identifier: Apache-2.0
// The stream option: a frame of a stream first looks where the stream's codes were, without the
// detector. A look that does not give every text there goes on, in the same frame, with the scan
// a frame without the stream gets, so tracking saves time on the frames it reads and never reads
// less than that scan.
#include "engine/QRCodeManager.h"

#include "calculators/CodeClassityCalculator.h"
#include "detection/CodeDetectPostprocesCalculator.h"
#include "engine/extended/ExtendedDecode.h"
#include "engine/FrameJob.h"
#include "engine/FrameRecords.h"
#include "engine/stream/MotionBlur.h"
#include "engine/stream/Tracking.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cmath>

namespace {

// A look reads the region image and what the stream's own frames give (the blur undone, the views
// combined), none of the retries: what it misses, the scan after it tries in full.
kx::ScanRequest LookRequest(const kx::ScanRequest& request)
{
	kx::ScanRequest look = request;
	look.flags &= ~uint32_t(KX_SCAN_RECOVER | KX_SCAN_LARGE_CODES | KX_SCAN_HARD_CASES);
	return look;
}

// Every region the look decoded gave its text.
bool ReadAll(const kx::FrameScan& frame)
{
	const auto end = frame.reads.begin() + std::min<ptrdiff_t>(frame.regionsDecoded, ptrdiff_t(frame.reads.size()));
	return frame.regionsDecoded > 0
	       && std::all_of(frame.reads.begin(), end, [](const kx::RegionRead& r) { return r.found(); });
}

} // namespace

kx::LookResult QRCodeManager::RunTracked(kx::FrameJob& job, const kx::ScanRequest& request, kx::StreamState& stream,
                                         kx::ScanOutcome& outcome)
{
	const cv::Mat& image = job.image;
	kx::FrameScan frame;
	frame.frame = image;
	// Scratch records: a look that does not read leaves the caller's as they were.
	kx::FrameJob scratch;
	scratch.image = image;
	scratch.ratio = job.ratio;
	kx::TrackedRegions(image, stream, request.trackMargin, frame, scratch.boxes);
	if (frame.regions.empty())
		return kx::LookResult::Missed;
	// No code where it was (the classifier sees none there): the detector's frame, without decoding
	// what is not there.
	frame.classes = noMediapipe::CodeClassityCalculator().InferenceProcess(frame.crops);
	if (std::none_of(frame.classes.begin(), frame.classes.end(), [](int c) { return c == kx::kCodeTypeQr; }))
		return kx::LookResult::Missed;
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
	cv::Point2f blur;
	const kx::StreamLook context{&stream.views, true, &blur};
	const kx::ExtendedDecode policy(LookRequest(request), context);
	RunStages(frame, scratch, policy, look);
	const bool read = look.primary.found() && ReadAll(frame);
	const float length = std::hypot(blur.x, blur.y);
	outcome.stream.motionBlur = length;
	// Blur no reader reads through: the frame ends here, and the next comes sooner.
	if (!read && length <= kx::kMaxDeblurLength)
		return kx::LookResult::Missed;
	*job.codeResult = result;
	job.location = scratch.location;
	outcome = std::move(look);
	outcome.stream.tracked = read;
	outcome.stream.motionBlur = length;
	outcome.stream.blurSkipped = !read;
	return read ? kx::LookResult::Read : kx::LookResult::Skipped;
}

int32_t QRCodeManager::RunStreamScan(kx::FrameJob& job, const kx::ScanRequest& request, kx::ScanOutcome& outcome)
{
	const cv::Mat& image = job.image;
	kx::StreamState& stream = kx::Streams().Use(request.streamId, image.size(), request.has(KX_SCAN_STREAM_RESET));
	int32_t ret = 0;
	// A look skips the detector, which is where other frames read the cancel flag.
	const bool cancelled = g_cancelRun.load();
	const bool looked = !cancelled && kx::ShouldTrack(stream, request);
	const kx::LookResult look = looked ? RunTracked(job, request, stream, outcome) : kx::LookResult::Missed;
	if (cancelled) {
		job.codeResult->codeFound = 0;
		ret = -1;
	} else if (look != kx::LookResult::Missed) {
		++stream.framesSinceDetection;
		KX_LOGD("stream %u: %s where its codes were", request.streamId,
		        look == kx::LookResult::Read ? "read" : "too blurred");
	} else {
		// The views were tried by the look, when there was one.
		stream.framesSinceDetection = 0;
		const float blur = outcome.stream.motionBlur;
		const kx::ExtendedDecode policy(request, looked ? kx::StreamLook() : kx::StreamLook{&stream.views, true});
		ret = RunScan(job, policy, outcome);
		outcome.stream.motionBlur = blur;
	}
	kx::NoteFrame(stream, image, outcome, request.has(KX_SCAN_EVERY_CODE));
	return ret;
}
