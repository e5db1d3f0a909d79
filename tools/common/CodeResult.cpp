// SPDX-License-Identifier: Apache-2.0
#include "tools/common/CodeResult.h"

#include <opencv2/imgproc.hpp>

#include <vector>

namespace kxtools {

// Gives the geometry of a code's four corners: their mean, an upright box, and a test for a point
// inside.
cv::Point2f CodeResult::centre() const
{
	return QuadCentre(corners);
}

cv::Point2f QuadCentre(const Quad& quad)
{
	cv::Point2f sum(0, 0);
	for (const cv::Point2f& p : quad)
		sum += p;
	return sum * 0.25f;
}

Quad BoxCorners(float x, float y, float width, float height)
{
	return {cv::Point2f(x, y), cv::Point2f(x + width, y), cv::Point2f(x + width, y + height),
	        cv::Point2f(x, y + height)};
}

bool QuadContains(const Quad& quad, cv::Point2f point)
{
	const std::vector<cv::Point2f> contour(quad.begin(), quad.end());
	// Without distances the test returns 1 inside, 0 on the edge and -1 outside, so >= 0 includes
	// the edge.
	return cv::pointPolygonTest(contour, point, false) >= 0;
}

} // namespace kxtools
