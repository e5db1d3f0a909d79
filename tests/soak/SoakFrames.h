// SPDX-License-Identifier: Apache-2.0
#pragma once

// The frames of the long runs: photos placed in camera frames, synthetic scenes of several sizes,
// frames without a code, and the frame on which zxing-cpp fails an assertion.

#include <opencv2/core.hpp>

#include <vector>

namespace kxsoak {

// The 640 x 480 frame on which the installed library's readers fail assertions.
cv::Mat AbortFrame();

// Photos (when the image codecs are there) and synthetic scenes, always the same ones.
std::vector<cv::Mat> Frames();

} // namespace kxsoak
