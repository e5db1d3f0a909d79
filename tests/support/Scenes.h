// SPDX-License-Identifier: Apache-2.0
#pragma once

// Frames with codes placed where a test wants them, and the adapter output bytes that make the
// engine see them there.

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace kxtest {

// A QR code symbol of side pixels (quiet zone included).
cv::Mat RenderQr(const std::string& text, int side);
// A gray frame with code pasted at (x, y).
cv::Mat FrameWith(const cv::Mat& code, cv::Size frame, int x, int y, uint8_t background = 190);

// Detector output bytes (the three heads, cells with six values together) with one confident cell
// whose box encloses frameBox of a frame of the given size; every other cell scores far below.
std::vector<std::vector<uint8_t>> DetectorBytes(cv::Rect frameBox, cv::Size frame);
// The same with one cell for each box (boxes whose centres fall into one cell of the stride-16
// head overwrite each other).
std::vector<std::vector<uint8_t>> DetectorBytes(const std::vector<cv::Rect>& frameBoxes, cv::Size frame);
std::vector<std::vector<uint8_t>> NoDetection();
// No cell over the detector's threshold, but one of the coarsest head scoring the logit (to within
// a quantization step).
std::vector<std::vector<uint8_t>> NearDetection(float logit);
// The classifier's six score bytes that make cls the winner.
std::vector<uint8_t> ClassBytes(int cls);

} // namespace kxtest
