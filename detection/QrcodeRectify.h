// SPDX-License-Identifier: Apache-2.0
#pragma once

// Front-on square image of a QR code seen at an angle, found as the largest bright blob of
// its crop, with the record of where the code's corners lie in the crop.

#include "foundation/records.h"

#include <opencv2/core.hpp>

#include <vector>

// A region's box whose sides, or a code whose edges, differ by this ratio or more is warped.
constexpr float kWarpRatioThreshold = 1.14f;

// The image stretched to a square of its longer side, with the record's scales.
cv::Mat StretchToSquare(const cv::Mat& image, QRInformation& info);

// Rectifies a gray or 3-channel 8-bit crop; every such non-empty crop yields a non-empty
// square image of its own type. Other crops give an empty image and leave the record alone.
cv::Mat rectifyQrcodeImg(const cv::Mat& crop, QRInformation& info);

// Warps the quadrilateral (top-left, top-right, bottom-left, bottom-right) into a square when
// its edges differ enough (edgeRatio >= kWarpRatioThreshold), else stretches the image to a square.
cv::Mat warpImage(const cv::Mat& image, std::vector<cv::Point_<float>> corners, float edgeRatio, QRInformation& info);

// Dilations with a square element, then erosions with another.
cv::Mat dilateAndErode(const cv::Mat& image, int dilateSize, int dilateTimes, int erodeSize, int erodeTimes);

// Otsu threshold of an 8-bit gray image into dst; with morphology set, returns dilateAndErode of it.
cv::Mat binarizeImageByOTSU(const cv::Mat& src, cv::Mat& dst, int dilateSize, int dilateTimes, int erodeSize,
                            int erodeTimes, bool morphology);

// Top-left and bottom-right of the dark pixels of a thresholded image, widened by a quarter of
// the free space on each side; the whole image when it has no dark pixel.
std::vector<cv::Point_<int>> detectQrcodePosByBlackRegion(const cv::Mat& thresholded);
