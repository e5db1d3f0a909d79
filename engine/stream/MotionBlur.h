// SPDX-License-Identifier: Apache-2.0
#pragma once

// The blur of the hand's motion in a tracked frame: its direction from the code's shift since the
// stream's last frame, its length from the frame itself, and the crop with it undone.

#include "KXScanCode.h"
#include "engine/stream/StreamState.h"

#include <opencv2/core.hpp>

#include <deque>

namespace kx {

// Blur beyond this many pixels is not undone: the deconvolution then restores noise, not modules.
// No reader of the camera clips reads a frame with 10 pixels of it.
constexpr float kMaxDeblurLength = float(KX_MAX_DEBLUR_PIXELS);

// The straight path the image moved along during this frame's exposure, in frame pixels; zero
// when the views do not line up with the frame or the blur is too short to matter.
cv::Point2f BlurPath(const cv::Mat& frame, const std::deque<View>& views);

// The length of a straight blur along direction in a crop: the lag at which the image's derivative
// along it correlates most negatively with itself (each edge is smeared into a pair of steps that
// far apart); 0 when no lag up to limit shows one. A sharp code measures about its module: the
// caller asks only where the code moved.
float BlurLength(const cv::Mat& crop, cv::Point2f direction, float limit);

// The crop with a straight blur of path undone (a Wiener filter); empty for an empty crop.
cv::Mat Deblurred(const cv::Mat& crop, cv::Point2f path);

} // namespace kx
