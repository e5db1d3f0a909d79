// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <opencv2/core.hpp>

#include <string>

// The steps both picture exports share (the region picture of Process, the classified picture of
// GraphClassifyProcess): scale down to a size limit, then Base64 of the gray pixels.

// The size of a cols x rows picture scaled down, keeping its aspect, so that its longer side
// becomes limit; the size itself when it is within the limit. A very elongated picture may get a
// side of 0.
cv::Size SizeWithinLimit(int cols, int rows, int limit);

// Base64 of the pixels of an 8-bit gray picture, row after row.
std::string GrayPictureText(const cv::Mat& gray);
