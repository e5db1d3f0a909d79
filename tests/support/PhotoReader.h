// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <opencv2/core.hpp>

#include <string>

namespace kxtest {

// A photo as 8-bit gray. Builds without OpenCV's image codecs (the arm64 cross build) read the
// copy that the host decoded into KX_PHOTO_CACHE as <set folder>/<file name>.pgm.
cv::Mat ReadGrayPhoto(const std::string& path);

} // namespace kxtest
