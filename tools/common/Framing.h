// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <opencv2/core.hpp>

namespace kxtools {

// The background of framed pictures: plain mid gray, the same for every reader.
constexpr uint8_t kFrameBackground = 128;

// Places a picture at the centre of a frame of the given size, the rest plain background; a
// picture larger than the frame is first scaled down (keeping its aspect) to fit.
cv::Mat PlaceInFrame(const cv::Mat& gray, cv::Size frame);
// Where PlaceInFrame puts a picture of that size, in frame pixels.
cv::Rect FramedArea(cv::Size picture, cv::Size frame);

// Reads "WxH"; false when it is not two positive numbers.
bool ParseFrameSize(const char* text, cv::Size& size);

} // namespace kxtools
