// SPDX-License-Identifier: Apache-2.0
#pragma once

// The modules of a code read off the image where the grid model puts them.

#include "decode/qr/GridModel.h"

#include <opencv2/core.hpp>

namespace kx::qr {

// The gray of every module (rows by columns, float), each the mean of points spread over its
// middle, so that one noisy pixel or a module's blurred edge weighs little.
cv::Mat SampleModules(const cv::Mat& gray, const GridModel& model, int dimension);

// The dark modules (1) of sampled grays, each against the mean of the modules about it, so that
// light that changes across the code (glare, shadows) moves the threshold with it.
cv::Mat DarkModules(const cv::Mat& grays);

} // namespace kx::qr
