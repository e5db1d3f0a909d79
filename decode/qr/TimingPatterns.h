// SPDX-License-Identifier: Apache-2.0
#pragma once

// The timing patterns between the finder patterns, traced edge by edge: they say where the
// columns (and rows) run across a crease or a curve that the alignment patterns are too far
// apart to show.

#include "decode/qr/GridModel.h"

#include <opencv2/core.hpp>

namespace kx::qr {

// Traces the timing patterns of the version from both finder patterns inward, each edge looked
// for beside where the edge before it was found, and adds a point every few edges. Returns the
// edges found.
int AddTimingPoints(const cv::Mat& gray, int version, float contrast, GridModel& model);

} // namespace kx::qr
