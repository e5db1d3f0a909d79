// SPDX-License-Identifier: Apache-2.0
#pragma once

// Codes that fill the frame or run off its edge: a detector box covers only part of such a code,
// and the enlarged crop cuts its finder patterns off.

#include "decode/RegionDecode.h"
#include "engine/FrameScan.h"

#include <ZXing/DecodeHints.h>

#include <vector>

namespace kx {

// The enlarged crop's margin on each side, as a share of the box.
constexpr float kGrownMargin = 0.75f;
// The whole frame is read with its longer side scaled down to at most this.
constexpr int kWholeFrameSide = 1280;

// The frame around the region's box with kGrownMargin on every side, read with hints; map
// receives where its pixels lie in the frame. False when it reads nothing or adds nothing to
// the enlarged crop.
bool ReadGrownCrop(const ImageResult& region, const RegionHistory& history, const ZXing::DecodeHints& hints,
                   DecodedText& text, Homography& map);

// The best objectness logit of a frame without a box that still has its whole frame read.
constexpr float kWholeFrameScore = -1.5f;

// What a whole frame is read for.
struct WholeFrameReads
{
	bool matrix = false; // QR codes (and with other codes the matrix formats), by the library's read
	bool bars = false;   // linear and stacked codes, where its bar areas are (BarCodes.h)
	bool any() const { return matrix || bars; }
};

// What a frame the detector left without a box is worth reading whole for: its QR and matrix
// codes when the detector had a candidate its selection dropped (a code running off the frame or
// filling it) or a cell scoring near its threshold, as most frames without a code show neither and
// that read costs more than the detector; its linear and stacked codes whenever other codes are
// asked for, the bar analysis being their evidence (a frame without bars costs it alone).
WholeFrameReads WholeFrameWorthReading(const DetectionEvidence& detection, const ScanRequest& request);

// Everything a whole frame is read for once its regions leave doubt.
WholeFrameReads WholeFrameReadsAll(const ScanRequest& request);

// Every code of the whole frame the reads look for, the library's read with its own binarizer
// first.
std::vector<FrameCode> WholeFrameCodes(const cv::Mat& frame, const ScanRequest& request, WholeFrameReads reads);

} // namespace kx
