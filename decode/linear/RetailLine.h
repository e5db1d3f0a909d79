// SPDX-License-Identifier: Apache-2.0
#pragma once

// EAN-13, UPC-A and EAN-8 read from one line by the distances between similar edges (leading
// edge to leading edge, trailing to trailing), as the symbologies' reference decode does: blur and
// ink spread move both edges of a bar alike and keep those distances, where matching run widths
// (the library's way) now and then takes a digit for another that the check digit lets through.

#include "decode/RegionDecode.h"

#include <opencv2/core.hpp>

#include <cstdint>

namespace kx {

// The first retail symbol on the line (one sample a position, either direction), its text as a
// reader of every format gives it ("UPC-A" for an EAN-13 of a leading 0); corners[0].x and
// corners[1].x are where it starts and ends on the line (the end before the start when it was
// read right to left), the other corners unset.
bool ReadRetailLine(const uint8_t* line, int width, DecodedText& out);

// Each row's local light and dark levels (8-bit rows), smoothed over a twentieth of its width
// (some 6 modules of a retail code filling it), at least 9 pixels.
void LocalLevels(const cv::Mat& rows, cv::Mat& light, cv::Mat& dark);

} // namespace kx
