// SPDX-License-Identifier: Apache-2.0
#pragma once

// What a caller asks of one scan beyond the fixed steps, and what the scan read.

#include "KXScanCode.h"

#include <cstdint>
#include <string>

namespace kx {

// The request: the options of ProcessExtended; Process asks for nothing.
struct ScanRequest
{
	uint32_t flags = 0; // KX_SCAN_*

	bool has(uint32_t flag) const { return (flags & flag) != 0; }
};

// What decoding gave one region: its text, the symbology and the step that read it.
struct RegionRead
{
	std::string text;
	std::string format;
	int32_t step = KX_STEP_NONE;
	bool fromRegionImage = false; // read in the region image of the fixed steps, not in a retry

	bool found() const { return step != KX_STEP_NONE; }
};

// The outcome of one scan, as the caller's report describes it: the read of region 0.
struct ScanOutcome
{
	RegionRead primary;
};

} // namespace kx
