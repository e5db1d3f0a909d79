// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <opencv2/core.hpp>

namespace noMediapipe {

// A classifier input: bilinear resize to width x height, float depth, the first
// width x height x channels values scaled by 1/255 (in double, stored as float).
cv::Mat RegularImage(const cv::Mat& image, int width, int height, int channels);

} // namespace noMediapipe
