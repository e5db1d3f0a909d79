// SPDX-License-Identifier: Apache-2.0
#pragma once

// A code's sampled modules drawn as a clean picture for the library's reader of pure images.

#include <opencv2/core.hpp>

namespace kx::qr {

// Black modules of modulePixels on white, with a quiet zone of four modules. The fixed patterns
// are drawn anew and the format and version information replaced by the valid ones nearest to
// what was sampled, so that the reader finds the code; the data modules stay as sampled, for the
// reader's error correction to judge.
cv::Mat CleanCode(const cv::Mat& modules, int version, int modulePixels = 3);

} // namespace kx::qr
