// SPDX-License-Identifier: Apache-2.0
#pragma once

// The small-codes option: the detector at the codes' own scale. A large frame reaches the detector
// at a fraction of its size, where small codes and codes packed side by side are lost; the option
// adds passes over overlapping tiles and inside boxes that hold several codes, while its time lasts,
// and merges what every pass found by one suppression of its own.

#include "detection/CodeDetectPostprocesCalculator.h"
#include "engine/FrameJob.h"
#include "engine/FrameScan.h"
#include "engine/ScanRequest.h"

#include <vector>

namespace kx {

// The passes and their merging, chosen on generated photos of small and packed codes
// (models/small_codes_bench.py; docs/real-photos.md).
struct SmallCodesSettings
{
	float levels[2] = {0.5f, 0.75f}; // tile scales (input pixels per frame pixel), coarsest first
	float maxWholeScale = 0.4f;      // tiles only for frames the detector sees at most this finely, turned
	float minGain = 1.4f;            // and only at levels this much finer than the whole pass
	float overlap = 0.25f;           // of a tile, shared with its neighbour
	float innerEdge = 4.0f;          // input pixels: a box this near a tile side inside the frame is cut
	float smallSide = 64.0f;         // input pixels: this many boxes this small at one level, scoring
	int signCount = 2;               // at least wholeScore, in a tile have the next level look there
	float wholeScore = -0.8473f;     // the whole pass's own threshold (logit of 0.3); below it a box is faint
	float minScore = -2.1972f;       // logit of 0.1: the boxes kept
	float iou = 0.3f;                // boxes overlapping more are one code
	float border = 0.0f;             // frame pixels (the whole pass keeps its own 8)
	float innerScale = 1.0f;         // inside a box that holds several codes
	float innerGrowth = 0.3f;        // of that box, added on every side
};

inline constexpr SmallCodesSettings kSmallCodes{};

// After the whole pass (its cells scoring at least kSmallCodes.minScore, in frame pixels): the extra
// passes while request's budget lasts, one suppression over every pass, and what it kept beyond the
// whole pass's own regions appended after them, those holding several codes last (without a region
// of the whole pass the most central box becomes region 0). frame.scores receives each region's
// score, frame.wholePassRegions how many regions were the whole pass's.
// Returns the detector's passes, the whole frame's included; -1 when the frame was cancelled.
int DetectSmallCodes(FrameScan& frame, FrameJob& job, const ScanRequest& request, std::vector<Candidate> cells);

} // namespace kx
