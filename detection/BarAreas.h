// SPDX-License-Identifier: Apache-2.0
#pragma once

// Where a gray image shows the bars of linear and stacked codes: many parallel edges of one
// direction whose gradients alternate in sign. It tells the reads of such codes where to look and
// which way to run their lines, and lets a frame without bars skip them.

#include <opencv2/core.hpp>

#include <vector>

namespace kx {

struct BarArea
{
	cv::RotatedRect box; // in the image's pixels; its width runs across the bars, along its angle
	int cells = 0;       // how much bar structure it joins: the evidence
};

// The image is analysed with its longer side scaled down to at most this.
constexpr int kBarAnalysisSide = 640;

// At most maxAreas areas of an 8-bit gray image, the largest first; none for another kind of image.
std::vector<BarArea> FindBarAreas(const cv::Mat& gray, int maxAreas);

} // namespace kx
