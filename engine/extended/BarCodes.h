// SPDX-License-Identifier: Apache-2.0
#pragma once

// Linear and stacked codes, read where the image shows bars: lines across the bars first, then
// the library's try-harder read of the area turned upright. An image without bars costs only the
// analysis.

#include "decode/RegionDecode.h"

#include <opencv2/core.hpp>

#include <vector>

namespace kx {

// Bar areas a region's crop is read in, and a frame's.
constexpr int kRegionBarAreas = 2;
constexpr int kFrameBarAreas = 4;
// Areas turned upright are read at most this long.
constexpr int kUprightBarSide = 2048;
// Rows of an area upright a linear text read there is held against.
constexpr int kCheckedRows = 48;
// An image of at most this many pixels whose bar areas read nothing is read whole, turned too: a
// photo of a code alone, whose bars the analysis may split or miss, costs little to read.
constexpr int kSmallBarImage = 256 * 256;

// The first linear or stacked code of a region's crop, read as BarCodesIn reads an area.
bool ReadRegionBars(const cv::Mat& crop, DecodedText& text);

// Up to maxSymbols linear and stacked codes of an image (corners in its pixels), largest bar area
// first; an area whose lines read nothing but show a code's pattern is read upright with the
// linear and stacked formats, and a small image where no area gave a text is read whole.
std::vector<DecodedText> BarCodesIn(const cv::Mat& image, int maxSymbols);

} // namespace kx
