// SPDX-License-Identifier: Apache-2.0
#pragma once

// What a caller asks of one scan beyond the fixed steps, and what the scan read.

#include "KXScanCode.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace kx {

// The request: the options of ProcessExtended; Process asks for nothing.
struct ScanRequest
{
	uint32_t flags = 0; // KX_SCAN_*
	int maxRegions = KX_DEFAULT_MAX_REGIONS;
	int retryBudgetMs = KX_DEFAULT_RETRY_BUDGET_MS; // negative: no retries after region 0
	// The stream option.
	uint32_t streamId = 0;
	int redetectFrames = KX_DEFAULT_REDETECT_FRAMES;
	float trackMargin = KX_DEFAULT_TRACK_MARGIN;
	// The small-codes option: time for the detector's passes after the whole frame's (negative: none).
	int smallCodesBudgetMs = KX_DEFAULT_SMALL_CODES_BUDGET_MS;
	// A box the small-codes option added: its crop at the code's corners is read right after its
	// region image, its likeliest read; the whole pass's regions try it last.
	bool codeCornersFirst = false;

	bool has(uint32_t flag) const { return (flags & flag) != 0; }
};

// What decoding gave one region: its text, the symbology and the step that read it, and where the
// symbol lies in the frame.
struct RegionRead
{
	std::string text;
	std::string format;
	std::string bytes;                 // what the symbol holds, before a character set made it text
	int32_t content = KX_CONTENT_TEXT; // KX_CONTENT_*: how the bytes read
	bool eci = false;                  // the symbol named its character sets
	int32_t step = KX_STEP_NONE;
	bool fromRegionImage = false; // read in the region image of the fixed steps, not in a retry
	bool mirrored = false;        // read from the code's mirror image
	cv::Point2f corners[4] = {};  // frame pixels: top-left, top-right, bottom-right, bottom-left

	bool found() const { return step != KX_STEP_NONE; }
	// Read by the region's first read, not by a retry: its image, or lines across its bars.
	bool atOnce() const { return found() && (fromRegionImage || step == KX_STEP_SCAN_LINES); }
};

// One code of the frame, as the every-code option reports it.
struct FrameCode
{
	RegionRead read;
	int32_t codeType = 0;
	int32_t region = -1; // -1: read in the whole frame
	uint32_t flags = 0;  // KX_CODE_*
};

// What a stream frame did, for the report.
struct StreamOutcome
{
	bool tracked = false;
	bool repeat = false;
	int64_t frames = 0;
	int framesSinceDetection = 0;
	float motionBlur = 0;     // pixels, measured when a look did not read at once
	bool blurSkipped = false; // too long to read through: the frame ended after the look
};

// The outcome of one scan: the read of region 0, which the caller's report describes, and with
// the every-code option every code of the frame, each once.
struct ScanOutcome
{
	RegionRead primary;
	std::vector<FrameCode> codes;
	int32_t regionCount = 0;
	int32_t regionsDecoded = 0;
	// Region 0 as the scan left it: its box in the frame and its class (none without a region).
	cv::Rect primaryBox;
	int32_t primaryType = -1;
	int32_t detectorPasses = 0; // the whole frame's and the small-codes option's
	StreamOutcome stream;
};

} // namespace kx
