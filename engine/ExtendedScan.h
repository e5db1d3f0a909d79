// SPDX-License-Identifier: Apache-2.0
#pragma once

// The extended scan: what ProcessExtended asks beyond Process, and what it read.

#include "KXScanCode.h"
#include "decode/RegionDecode.h"
#include "foundation/records.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>

namespace kx {

struct ExtendedScan
{
	uint32_t flags = 0; // KX_SCAN_*

	// Region 0's text, its symbology and the step that read it.
	std::string text;
	std::string format;
	int32_t step = KX_STEP_NONE;
	bool fromRegionImage = false; // read in the region image of the fixed steps, not in a retry

	bool has(uint32_t flag) const { return (flags & flag) != 0; }
};

// Reads region 0 as the options ask: by its class with the hints that fit it, then, when that gives
// no text and recovery is on, with the recovery images of crop (the enlarged crop before
// rectification and super-resolution). A text read sets the region's text, format and code type
// (by the symbology read) and, for a recovery image, its decode size; returns whether it read one.
bool DecodeExtended(ImageResult& region, const cv::Mat& crop, ExtendedScan& scan);

} // namespace kx
