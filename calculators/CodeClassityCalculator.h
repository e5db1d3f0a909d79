// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "inference/NetworkTable.h"

#include <opencv2/core.hpp>

#include <vector>

namespace noMediapipe {

// Labels each region crop with an index into the code type names.
class KX_EXPORT CodeClassityCalculator
{
public:
	static constexpr int kInputSide = kx::net::kCodeClassity.input.w;
	static constexpr int kClassCount = int(kx::net::kCodeClassity.outputs[0].Elements());

	// One class per crop, in order; empty on any failure.
	std::vector<int> InferenceProcess(std::vector<cv::Mat> crops);
	cv::Mat regularImgs(cv::Mat crop, int width, int height, int channels);
};

// Index of the largest score; of equal scores the lowest index wins.
int ArgMax(const float* scores, int count);

} // namespace noMediapipe

// Test entry: 0 with "sourceImage is empty!" for no pictures, 1 with the classes copied out, 0 with
// "classity is empty!" when none came back.
KX_EXPORT int TestCodeClassity(std::vector<cv::Mat> images, std::vector<int>& classes);
