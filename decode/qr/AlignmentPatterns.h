// SPDX-License-Identifier: Apache-2.0
#pragma once

// The alignment patterns of a code, each looked for about where the points found so far put it.

#include "decode/qr/GridModel.h"

#include <opencv2/core.hpp>

namespace kx::qr {

// Looks for the alignment patterns of the version nearest the points already in the model first,
// so that each guess has the offsets of its neighbours, and adds each one found as a point.
// contrast: the gray between a finder pattern's dark and light modules. Returns the patterns found.
int AddAlignmentPatterns(const cv::Mat& gray, int version, float contrast, GridModel& model);

} // namespace kx::qr
