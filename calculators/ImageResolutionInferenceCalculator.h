// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "foundation/records.h"
#include "inference/NetworkTable.h"

#include <opencv2/core.hpp>

#include <vector>

namespace noMediapipe {

// Replaces each small region image by the 192 x 192 output of the super-resolution network.
class KX_EXPORT ImageResolutionInferenceCalculator
{
public:
	static constexpr int kInputSide = kx::net::kSuperResolution.input.w;
	static constexpr int kOutputSide = kx::net::kSuperResolution.outputs[0].w;
	static constexpr int kLargestEnlarged = 95; // minSize at or below this is enlarged

	// Copies of all regions after enlargement (the argument is updated too); empty on failure.
	std::vector<ImageResult> ImageResolution(std::vector<ImageResult>& regions);

	// (int)max(cols * 2/3, rows * 2/3), in double.
	static int MinSize(int cols, int rows);

private:
	bool Enlarge(ImageResult& region);
};

} // namespace noMediapipe

class KX_EXPORT ImageResolutionTest
{
public:
	// Test entry: 1 with the resulting region images, 0 with "inputImage is empty!" for no regions
	// or "rets is empty!" when nothing came back.
	int ImageResolutionTestUnit(std::vector<ImageResult>& regions, std::vector<cv::Mat>& images);
};
