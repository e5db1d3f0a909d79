// SPDX-License-Identifier: Apache-2.0
#pragma once

// A QR code read through our own locator and grid sampler: its modules, sampled where the finder,
// timing and alignment patterns say they are, drawn as a clean picture that the library's reader
// of pure images decodes (the library still does the error correction and the text).

#include "decode/RegionDecode.h"

#include <opencv2/core.hpp>

namespace kx::qr {

// The text of the likeliest QR code of an 8-bit image of 1, 3 or 4 channels, its corners in the
// image and whether it was mirrored; false when none is read.
bool ReadQrGrid(const cv::Mat& image, DecodedText& out);

} // namespace kx::qr
