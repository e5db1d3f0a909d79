// SPDX-License-Identifier: Apache-2.0
#pragma once

// The retries of the extended scan for a region whose fixed steps gave no text: variants of the
// enlarged crop as detection cut it, before rectification and super-resolution.

#include <opencv2/core.hpp>

#include <vector>

namespace kx {

// Crops whose longer side is at most this get the 2x and 3x enlargements.
constexpr int kRetrySmallSide = 200;
// Larger crops are retried scaled down to this longer side: a code that fills such a crop keeps
// modules of several pixels, and a retry of a full camera crop would cost more than the scan.
constexpr int kRetryLargeSide = 512;

// The crop as recovery reads it: itself, or scaled down to kRetryLargeSide.
cv::Mat RetryCrop(const cv::Mat& crop);

// The KX_STEP_* values to try for a crop, cheapest first; the unrectified crop only when the
// fixed steps rectified it.
std::vector<int> RetrySteps(const cv::Mat& crop, bool rectified);

// The KX_STEP_* values of the hard cases for a crop, cheapest first.
std::vector<int> HardCaseSteps(const cv::Mat& crop);

// The image with its edges steepened by an unsharp mask of sigma pixels.
cv::Mat Sharpened(const cv::Mat& image, double sigma);

// The image of one retry step; empty for a step that is not one or a crop that is empty.
cv::Mat RetryImage(int step, const cv::Mat& crop);

} // namespace kx
