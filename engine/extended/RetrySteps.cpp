// SPDX-License-Identifier: Apache-2.0
#include "engine/extended/RetrySteps.h"

#include "KXScanCode.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace kx {

cv::Mat RetryCrop(const cv::Mat& crop)
{
	const int longer = std::max(crop.cols, crop.rows);
	if (longer <= kRetryLargeSide)
		return crop;
	const double s = double(kRetryLargeSide) / double(longer);
	cv::Mat small;
	cv::resize(crop, small, cv::Size(std::max(1, int(crop.cols * s)), std::max(1, int(crop.rows * s))), 0, 0,
	           cv::INTER_AREA);
	return small;
}

std::vector<int> RetrySteps(const cv::Mat& crop, bool rectified)
{
	std::vector<int> steps;
	if (crop.empty())
		return steps;
	if (rectified)
		steps.push_back(KX_STEP_UNRECTIFIED);
	const bool small = std::max(crop.cols, crop.rows) <= kRetrySmallSide;
	if (small) {
		steps.push_back(KX_STEP_ENLARGED_2X);
		steps.push_back(KX_STEP_ENLARGED_3X);
		steps.push_back(KX_STEP_SHARPENED_3X);
	}
	steps.push_back(KX_STEP_HALF_SCALE);
	steps.push_back(KX_STEP_SMOOTHED);
	return steps;
}

std::vector<int> HardCaseSteps(const cv::Mat& crop)
{
	if (crop.empty() || crop.type() != CV_8UC1)
		return {};
	return {KX_STEP_CONTRAST, KX_STEP_CONTRAST_2X};
}

namespace {

// The unsharp mask of the sharpened enlargement, in pixels of the enlarged crop (two thirds of a
// module of the smallest codes), and how much of the difference it adds.
constexpr double kSharpenSigma = 2.0;
constexpr double kSharpenAmount = 1.5;

// Local contrast evened out over tiles of the crop, so that glare and bright spots leave the
// modules they cover their own black and white.
cv::Mat EvenContrast(const cv::Mat& crop)
{
	cv::Mat out;
	cv::createCLAHE(2.0, cv::Size(8, 8))->apply(crop, out);
	return out;
}

} // namespace

cv::Mat Sharpened(const cv::Mat& image, double sigma)
{
	cv::Mat soft, out;
	cv::GaussianBlur(image, soft, cv::Size(0, 0), sigma);
	cv::addWeighted(image, 1.0 + kSharpenAmount, soft, -kSharpenAmount, 0, out);
	return out;
}

cv::Mat RetryImage(int step, const cv::Mat& crop)
{
	cv::Mat out;
	if (crop.empty())
		return out;
	switch (step) {
	case KX_STEP_UNRECTIFIED: out = crop; break;
	case KX_STEP_ENLARGED_2X: cv::resize(crop, out, cv::Size(), 2.0, 2.0, cv::INTER_CUBIC); break;
	case KX_STEP_ENLARGED_3X: cv::resize(crop, out, cv::Size(), 3.0, 3.0, cv::INTER_CUBIC); break;
	case KX_STEP_SHARPENED_3X: // a code of under 2 pixels a module, softened further by the lens and the focus
		cv::resize(crop, out, cv::Size(), 3.0, 3.0, cv::INTER_CUBIC);
		out = Sharpened(out, kSharpenSigma);
		break;
	case KX_STEP_HALF_SCALE:
		if (crop.cols >= 2 && crop.rows >= 2)
			cv::resize(crop, out, cv::Size(crop.cols / 2, crop.rows / 2), 0, 0, cv::INTER_AREA);
		break;
	case KX_STEP_SMOOTHED: cv::GaussianBlur(crop, out, cv::Size(3, 3), 0.8); break;
	case KX_STEP_CONTRAST: out = EvenContrast(crop); break;
	case KX_STEP_CONTRAST_2X: cv::resize(EvenContrast(crop), out, cv::Size(), 2.0, 2.0, cv::INTER_CUBIC); break;
	default: break;
	}
	return out;
}

} // namespace kx
