// SPDX-License-Identifier: Apache-2.0
#include "bench/kxsim/Projection.h"

#include <cmath>

namespace kxsim {

// Maps plane points to pixels by composing the camera matrix with the pose. As z is 0 on the
// plane, the rotation's third column drops out and a 3x3 matrix is enough.
cv::Matx33d PlaneToFrame(const Pose& pose, double zoom)
{
	const double f = kFocalPixels * zoom;
	const cv::Matx33d k(f, 0, (kFrameWidth - 1) / 2.0, 0, f, (kFrameHeight - 1) / 2.0, 0, 0, 1);
	const cv::Matx33d& r = pose.rotation;
	const cv::Vec3d t = -(r * pose.position);
	const cv::Matx33d rt(r(0, 0), r(0, 1), t[0], r(1, 0), r(1, 1), t[1], r(2, 0), r(2, 1), t[2]);
	return k * rt;
}

cv::Point2d Project(const cv::Matx33d& h, cv::Point2d p)
{
	const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1);
	return {q[0] / q[2], q[1] / q[2]};
}

double TexelsPerPixel(const cv::Matx33d& sourceToTarget, cv::Point2d p)
{
	const cv::Point2d o = Project(sourceToTarget, p);
	const cv::Point2d dx = Project(sourceToTarget, p + cv::Point2d(1, 0)) - o;
	const cv::Point2d dy = Project(sourceToTarget, p + cv::Point2d(0, 1)) - o;
	const double area = std::abs(dx.x * dy.y - dx.y * dy.x);
	// Shrinking by 4 along both axes leaves an area of 1/16 and returns 4; a collapsed area
	// returns 1.
	return area > 0 ? 1.0 / std::sqrt(area) : 1.0;
}

} // namespace kxsim
