// SPDX-License-Identifier: Apache-2.0
#pragma once

// The extended scan's decoding: each region by its class with the hints that fit it, then, when
// that gives no text and the request asks for it, the retries.

#include "engine/DecodePolicy.h"
#include "foundation/records.h"

#include <opencv2/core.hpp>

namespace kx {

// Reads one region as the request asks: its image of the fixed steps, then the retries of
// detected (the enlarged crop before rectification and super-resolution). A text read sets the
// region's text, format and code type (by the symbology read) and, for a retry image, its decode
// size.
RegionRead ReadRegion(ImageResult& region, const cv::Mat& detected, const ScanRequest& request);

// ProcessExtended with options: region 0 read by ReadRegion.
class ExtendedDecode : public DecodePolicy
{
public:
	explicit ExtendedDecode(const ScanRequest& request) : request_(request) {}

	bool keepsDetectedCrops() const override { return true; }
	DecodeRun decode(FrameScan& frame) const override;
	bool reportsRead() const override { return true; }

private:
	ScanRequest request_;
};

} // namespace kx
