// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <opencv2/core.hpp>

#include <string>

namespace kxtest {

// A photo as 8-bit gray. Builds without OpenCV's image codecs (the arm64 cross build) read the
// copy that the host decoded into KX_PHOTO_CACHE as <set folder>/<file name>.pgm.
cv::Mat ReadGrayPhoto(const std::string& path);

// A binary PGM ("P5", maxval 255), as cv::imwrite writes it; empty when the file is not one. Builds
// without the image codecs read such files too.
cv::Mat ReadPgm(const std::string& path);

} // namespace kxtest
