// SPDX-License-Identifier: Apache-2.0
#pragma once

// A QR region read in a crop that follows the code: the detector's box, and the rectification made
// from it, can cut a code or leave it skewed; the code's own finder patterns give its corners.

#include "decode/RegionDecode.h"
#include "engine/FrameScan.h"
#include "engine/ImageToFrame.h"

#include <ZXing/DecodeHints.h>

namespace kx {

// Where our locator finds a QR code in the crop as detection cut it, that crop warped so that the
// code's corners lie on an upright square with a quiet zone around it, and read. map receives where
// the pixels of the image read lie in the frame; image, when given, the image read.
bool ReadAtCodeCorners(const RegionHistory& history, const ZXing::DecodeHints& hints, DecodedText& text,
                       Homography& map, cv::Mat* image = nullptr);

} // namespace kx
