// SPDX-License-Identifier: Apache-2.0
#include "engine/stream/Tracking.h"

#include "engine/stream/FrameStack.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// The earlier views kept for combining, and how much of the box around them.
constexpr size_t kViews = 4;
// Half the box is added on each side, so a box 100 pixels wide gives a view of 200, and away from
// the frame's edges one wider than 240 exceeds kMaxViewSide.
constexpr float kViewMargin = 0.5f;
// The classifier's crop: the tracked box, a little wider, as a detector box would be.
constexpr float kClassifierMargin = 0.1f;

// The margin is a share of each side, not a pixel count. Clipping to the frame can make the result
// lopsided, or empty for a box outside it.
cv::Rect Grown(const cv::Rect& box, float margin, cv::Size frame)
{
	const int mx = int(std::lround(margin * box.width)), my = int(std::lround(margin * box.height));
	return cv::Rect(box.x - mx, box.y - my, box.width + 2 * mx, box.height + 2 * my)
	       & cv::Rect(0, 0, frame.width, frame.height);
}

cv::Rect BoxOf(const RegionRead& read)
{
	std::vector<cv::Point2f> corners(read.corners, read.corners + 4);
	return cv::boundingRect(corners);
}

void MarkRepeats(StreamState& stream, ScanOutcome& outcome)
{
	// Every lookup comes before the first noteRead. Noting a text replaces its entry with one of
	// the current frame, which readBefore does not count, so a code present both as primary and in
	// codes would lose its repeat flag.
	outcome.stream.repeat = outcome.primary.found() && stream.readBefore(outcome.primary.text, outcome.primary.format);
	for (FrameCode& code : outcome.codes)
		if (stream.readBefore(code.read.text, code.read.format))
			code.flags |= KX_CODE_REPEAT;
	if (outcome.primary.found())
		stream.noteRead(outcome.primary.text, outcome.primary.format);
	for (const FrameCode& code : outcome.codes)
		stream.noteRead(code.read.text, code.read.format);
}

// Region 0's code first: read, or found and classified qrcode; with every code, each code read.
std::vector<TrackedCode> CodesToTrack(const ScanOutcome& outcome, bool everyCode)
{
	std::vector<TrackedCode> codes;
	if (outcome.primary.found())
		codes.push_back(TrackedCode{BoxOf(outcome.primary), true});
	else if (outcome.primaryType == kCodeTypeQr && !outcome.primaryBox.empty())
		codes.push_back(TrackedCode{outcome.primaryBox, false});
	// Region 0's codes are skipped when the primary read has already put one in the list;
	// otherwise the same place would be looked at twice.
	if (everyCode)
		for (const FrameCode& code : outcome.codes)
			if (code.region != 0 || !outcome.primary.found())
				codes.push_back(TrackedCode{BoxOf(code.read), true});
	return codes;
}

} // namespace

bool ShouldTrack(const StreamState& stream, const ScanRequest& request)
{
	const int every = request.redetectFrames > 0 ? request.redetectFrames : KX_DEFAULT_REDETECT_FRAMES;
	// With every at 5, the detector's frame leaves the counter at 0, four successful looks raise
	// it to 4, and the next frame goes to the detector. At 1 no frame is tracked.
	return !stream.tracked.empty() && !request.has(KX_SCAN_SCENE_CHANGED) && stream.framesSinceDetection + 1 < every;
}

void TrackedRegions(const cv::Mat& frame, const StreamState& stream, float margin, FrameScan& scan,
                    std::vector<cv::Rect>& boxes)
{
	for (const TrackedCode& code : stream.tracked) {
		const cv::Rect crop = Grown(code.box, margin, frame.size());
		const cv::Rect box = code.box & cv::Rect(0, 0, frame.cols, frame.rows);
		const cv::Rect classified = Grown(code.box, kClassifierMargin, frame.size());
		// A code skipped here adds to none of the three lists, so regions, crops and boxes keep
		// matching indexes, though these may differ from those in stream.tracked.
		if (crop.width < 2 || crop.height < 2 || box.empty() || classified.empty())
			continue;
		ImageResult region;
		PlaceRegion(region, box, crop);
		region.image = frame(crop).clone();
		scan.regions.push_back(region);
		scan.crops.push_back(frame(classified).clone());
		boxes.push_back(box);
	}
}

void NoteFrame(StreamState& stream, const cv::Mat& frame, ScanOutcome& outcome, bool everyCode)
{
	MarkRepeats(stream, outcome);
	stream.tracked = CodesToTrack(outcome, everyCode);
	if (stream.tracked.empty()) {
		stream.views.clear();
	} else {
		// Views too large to combine are not kept.
		const cv::Rect rect = Grown(stream.tracked[0].box, kViewMargin, frame.size());
		// An oversized view also drops the earlier ones, so the front view, when there is one, is
		// from the last noted frame. At most one is added per frame, so removing one is enough to
		// hold the limit.
		if (!rect.empty() && std::max(rect.width, rect.height) <= kMaxViewSide)
			stream.views.push_front(View{frame(rect).clone(), rect});
		else
			stream.views.clear();
		if (stream.views.size() > kViews)
			stream.views.pop_back();
	}
	outcome.stream.frames = stream.frames;
	outcome.stream.framesSinceDetection = stream.framesSinceDetection;
}

} // namespace kx
