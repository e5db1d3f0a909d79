// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <opencv2/core.hpp>

#include <string>

namespace kxtest {

// A binary PBM (P4) file as a gray image, black 0 and white 255; throws std::runtime_error on a
// file that is not one.
cv::Mat ReadPbm(const std::string& path);

// The bit image on which the installed zxing-cpp fails an assertion (tests/decode/data).
std::string LibraryAbortPbm();

} // namespace kxtest
