// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "inference/NetworkTable.h"

#include <opencv2/core.hpp>

namespace noMediapipe {

// Sorts a whole picture into class 0 or 1.
class KX_EXPORT GraphClassityCalculator
{
public:
	static constexpr int kInputSide = kx::net::kGraphClassity.input.w;
	static constexpr int kClassCount = 2;

	// 0 or 1, or -1 on failure.
	int InferenceProcess(cv::Mat& picture);
	cv::Mat regularImgs(cv::Mat picture, int width, int height, int channels);
};

} // namespace noMediapipe

// Test entry: 0 with "sourceImage is empty!" for an empty picture, else runs the classifier and returns 1.
KX_EXPORT int TestGraphClassity(cv::Mat& picture);
