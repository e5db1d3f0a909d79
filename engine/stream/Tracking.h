// SPDX-License-Identifier: Apache-2.0
#pragma once

// The stream option's tracking: the regions where a stream's codes were, and what a frame leaves
// the stream for the next.

#include "engine/FrameScan.h"
#include "engine/ScanRequest.h"
#include "engine/stream/StreamState.h"

#include <opencv2/core.hpp>

#include <vector>

namespace kx {

// Whether this frame first looks where the stream's codes were: it has some, the caller did not
// say the scene changed, and the detector ran within the last redetectFrames frames.
bool ShouldTrack(const StreamState& stream, const ScanRequest& request);

// A region for each tracked code, cut as detection cuts one: its box grown by margin on every side
// is the region image, and the box itself, a little wider, the classifier's crop. boxes receives
// those boxes.
void TrackedRegions(const cv::Mat& frame, const StreamState& stream, float margin, FrameScan& scan,
                    std::vector<cv::Rect>& boxes);

// After a frame: which texts were read before (marked in outcome), where the codes are now, and
// the frame's view of region 0.
void NoteFrame(StreamState& stream, const cv::Mat& frame, ScanOutcome& outcome, bool everyCode);

} // namespace kx
