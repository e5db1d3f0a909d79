// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <opencv2/core.hpp>

#include <string>

namespace kxtest {

// A QR code of text, black on white, side x side pixels including a quiet zone of margin pixels.
cv::Mat RenderQr(const std::string& text, int side, int margin);

// A canvas of the given size and background with the image warped onto the quadrilateral
// (top-left, top-right, bottom-right, bottom-left).
cv::Mat PlaceOnQuad(const cv::Mat& image, cv::Size canvas, const cv::Point2f quad[4], int background);

// The text zxing-cpp reads from a gray image with its local or global binarizer, empty when
// neither finds a code.
std::string DecodeQr(const cv::Mat& gray);

} // namespace kxtest
