// SPDX-License-Identifier: Apache-2.0
#pragma once

// One frame on its way through the stages: every region the pipeline keeps, as a list.

#include "engine/ScanRequest.h"
#include "foundation/records.h"

#include <opencv2/core.hpp>

#include <vector>

namespace kx {

struct FrameScan
{
	std::vector<ImageResult> regions; // the detector's order; the records report region 0
	std::vector<cv::Mat> crops;       // the tight crops the classifier reads, one per region
	std::vector<int> classes;         // what the classifier said, one per region it answered for
	// The enlarged crop of each region as detection cut it, before rectification and
	// super-resolution replace its image; kept only for a policy that retries.
	std::vector<cv::Mat> detected;
	std::vector<RegionRead> reads; // one per region once decoding ran
	int32_t reportedType = 0;      // the code type the caller's record holds after classification
};

} // namespace kx
