// SPDX-License-Identifier: Apache-2.0
#include "engine/ImageToFrame.h"

#include <opencv2/imgproc.hpp>

#include <vector>

namespace kx {

// Builds and applies the 3x3 maps that carry pixels of a derived image back to the frame. Points
// are column vectors on the right of the matrix, so in a product of maps the rightmost one acts
// first.
Homography Translation(double x, double y)
{
	return Homography(1, 0, x, 0, 1, y, 0, 0, 1);
}

Homography Scaling(double sx, double sy)
{
	return Homography(sx, 0, 0, 0, sy, 0, 0, 0, 1);
}

Homography ImageOntoQuad(cv::Size size, const cv::Point2f quad[4])
{
	const float w = float(size.width), h = float(size.height);
	const cv::Point2f image[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
	const cv::Mat m = cv::getPerspectiveTransform(image, quad); // CV_64F
	Homography out;
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			out(r, c) = m.at<double>(r, c);
	return out;
}

Homography Resized(cv::Size from, cv::Size to)
{
	if (to.width <= 0 || to.height <= 0)
		return Homography::eye();
	// The map runs backwards, hence from over to: an image 200 pixels wide shrunk to 100 gives a
	// factor of 2, which takes x 50 back to 100.
	return Scaling(double(from.width) / to.width, double(from.height) / to.height);
}

cv::Point2f Apply(const Homography& h, const cv::Point2f& p)
{
	const cv::Vec3d v = h * cv::Vec3d(p.x, p.y, 1.0);
	// A third coordinate of 0 has no finite image point; skipping the division keeps infinities
	// out of the result.
	return v[2] != 0.0 ? cv::Point2f(float(v[0] / v[2]), float(v[1] / v[2])) : cv::Point2f(float(v[0]), float(v[1]));
}

void MapCorners(const Homography& h, const cv::Point2f in[4], cv::Point2f out[4])
{
	for (int i = 0; i < 4; ++i)
		out[i] = Apply(h, in[i]);
}

cv::Point2f Centre(const cv::Point2f quad[4])
{
	return (quad[0] + quad[1] + quad[2] + quad[3]) * 0.25f;
}

bool Inside(const cv::Point2f quad[4], const cv::Point2f& p)
{
	const std::vector<cv::Point2f> contour(quad, quad + 4);
	return cv::pointPolygonTest(contour, p, false) >= 0;
}

} // namespace kx
