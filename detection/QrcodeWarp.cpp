// SPDX-License-Identifier: Apache-2.0
#include "detection/QrcodeRectify.h"

#include "foundation/Log.h"
#include "foundation/Timing.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Nearest integer point, ties to even.
cv::Point2d RoundToEven(const cv::Point_<float>& p)
{
	// nearbyint follows the current rounding mode; ties go to even in the default one, so 2.5
	// becomes 2 and 3.5 becomes 4.
	return {std::nearbyint(double(p.x)), std::nearbyint(double(p.y))};
}

} // namespace

cv::Mat StretchToSquare(const cv::Mat& image, QRInformation& info)
{
	int side = std::max(image.rows, image.cols);
	cv::Mat square;
	cv::resize(image, square, cv::Size(side, side), 0, 0, cv::INTER_LINEAR);
	if (image.cols != 0 && image.rows != 0) {
		// An image 200 wide and 100 high becomes 200 x 200, with scaleX 1 and scaleY 2.
		info.scaleX = float(side) / float(image.cols);
		info.scaleY = float(side) / float(image.rows);
	}
	return square;
}

cv::Mat warpImage(const cv::Mat& image, std::vector<cv::Point_<float>> corners, float edgeRatio, QRInformation& info)
{
	if (image.empty())
		return {};
	if (corners.size() < 4 || !(edgeRatio >= kWarpRatioThreshold)) {
		KX_LOGD("edgeRatio < threshold");
		return StretchToSquare(image, info);
	}
	kx::TimeStamp start = kx::Now();
	const cv::Point2d p0 = RoundToEven(corners[0]), p1 = RoundToEven(corners[1]);
	const cv::Point2d p2 = RoundToEven(corners[2]), p3 = RoundToEven(corners[3]);
	const double top = cv::norm(p0 - p1);
	const double bottom = cv::norm(p2 - p3);
	const double left = cv::norm(p0 - p2);
	const double right = cv::norm(p1 - p3);
	const double longest = std::max(std::max(top, bottom), std::max(left, right));
	// Corners that collapse to a point leave nothing to warp into. Corners found in the image lie
	// within its bounds; an edge far longer than the image would only allocate gigabytes of border.
	const double bound = 2.0 * (double(image.rows) + double(image.cols));
	if (!(longest >= 1.0 && longest <= bound && longest < double(SHRT_MAX))) {
		KX_LOGD("edgeRatio < threshold");
		return StretchToSquare(image, info);
	}
	const int side = static_cast<int>(longest);

	const float f = float(side);
	const cv::Point2f square[4] = {{0.0f, 0.0f}, {f, 0.0f}, {0.0f, f}, {f, f}};
	const cv::Point2f quad[4] = {corners[0], corners[1], corners[2], corners[3]};
	const cv::Point2f relative[4] = {
		{0.0f, 0.0f}, corners[1] - corners[0], corners[2] - corners[0], corners[3] - corners[0]};
	cv::Mat forward = cv::getPerspectiveTransform(quad, square, cv::DECOMP_LU);
	info.transform = cv::getPerspectiveTransform(square, relative, cv::DECOMP_LU);
	info.hasTransform = true;
	if (top != 0.0 && left != 0.0) {
		info.scaleX = static_cast<float>(float(longest) / top);
		info.scaleY = static_cast<float>(float(longest) / left);
	}

	cv::Mat warped;
	cv::warpPerspective(image, warped, forward, cv::Size(side, side), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
	                    cv::Scalar(0));
	kx::LogStepTime("warpImage", start);
	return warped;
}
