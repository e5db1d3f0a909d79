// SPDX-License-Identifier: Apache-2.0
#pragma once

// Each region's history through the stages, for a policy that retries or reports corners.

#include "engine/FrameScan.h"

#include <vector>

namespace kx {

// Right after detection: each region's crop, at its place in the frame.
void NoteDetected(FrameScan& frame);

// After rectification: a rectified region's image lies on the quad its record holds.
void NoteRectified(FrameScan& frame);

// The sizes of the region images before super-resolution, and after it the enlargement composed
// into each enlarged region's map.
std::vector<cv::Size> ImageSizes(const FrameScan& frame);
void NoteEnhanced(FrameScan& frame, const std::vector<cv::Size>& before);

} // namespace kx
