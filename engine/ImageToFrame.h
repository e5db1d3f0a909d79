// SPDX-License-Identifier: Apache-2.0
#pragma once

// Where a point of an image the decoder read lies in the frame: each stage that makes a new image
// of a region (crop, rectification, super-resolution, a retry) composes one more map.

#include <opencv2/core.hpp>

namespace kx {

using Homography = cv::Matx33d;

Homography Translation(double x, double y);
Homography Scaling(double sx, double sy);

// The map that takes an image of this size onto quad (top-left, top-right, bottom-right,
// bottom-left, in frame pixels): what a rectification made of that quad.
Homography ImageOntoQuad(cv::Size size, const cv::Point2f quad[4]);

// The map from an image made by resizing another of size from to size to, back onto the other.
Homography Resized(cv::Size from, cv::Size to);

cv::Point2f Apply(const Homography& h, const cv::Point2f& p);
void MapCorners(const Homography& h, const cv::Point2f in[4], cv::Point2f out[4]);

cv::Point2f Centre(const cv::Point2f quad[4]);
// Whether p lies inside quad or on its edge.
bool Inside(const cv::Point2f quad[4], const cv::Point2f& p);

} // namespace kx
