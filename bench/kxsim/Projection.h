// SPDX-License-Identifier: Apache-2.0
#pragma once

// The pinhole camera: plane metres to frame pixels (pixel centres at integers), with a digital
// zoom about the frame's centre.

#include "bench/kxsim/CameraPath.h"

#include <opencv2/core.hpp>

namespace kxsim {

// The homography from the plane z = 0 to the frame at the given zoom.
cv::Matx33d PlaneToFrame(const Pose& pose, double zoom);

cv::Point2d Project(const cv::Matx33d& h, cv::Point2d p);

// How many source texels one target pixel covers around a source point (the square root of the
// area ratio), to pick a texture level.
double TexelsPerPixel(const cv::Matx33d& sourceToTarget, cv::Point2d sourcePoint);

} // namespace kxsim
