// SPDX-License-Identifier: Apache-2.0
#pragma once

// One frame on its way through the stages: every region the pipeline keeps, as a list.

#include "engine/ImageToFrame.h"
#include "engine/ScanRequest.h"
#include "foundation/records.h"

#include <opencv2/core.hpp>

#include <vector>

namespace kx {

// A region's images beyond the one the fixed steps decode, for a policy that retries.
struct RegionHistory
{
	cv::Mat frame;              // the frame it was cut from
	cv::Mat detected;           // the enlarged crop as detection cut it
	Homography detectedToFrame; // its pixels in the frame
	Homography imageToFrame;    // the pixels of the region image (rectified, super-resolved) in the frame
};

struct FrameScan
{
	cv::Mat frame;                      // the gray frame
	std::vector<ImageResult> regions;   // region 0 is the one the records report
	std::vector<cv::Mat> crops;         // the tight crops the classifier reads, one per region
	std::vector<int> classes;           // what the classifier said, one per region it answered for
	std::vector<RegionHistory> history; // one per region, kept only for a policy that asks
	std::vector<RegionRead> reads;      // one per region once decoding ran
	std::vector<FrameCode> codes;       // with the every-code option: every code, each once
	DetectionEvidence detection;        // what the detector saw beyond the regions
	// With the small-codes option: each region's detector score (logit), and how many of the regions
	// (the first) are the whole pass's own, which are read as without the option.
	std::vector<float> scores;
	size_t wholePassRegions = 0;
	int32_t regionsDecoded = 0;
	int32_t reportedType = 0; // the code type the caller's record holds after classification
};

} // namespace kx
