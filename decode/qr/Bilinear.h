// SPDX-License-Identifier: Apache-2.0
#pragma once

// Gray values between pixel centres, for measuring a code at module positions that fall anywhere.

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace kx::qr {

// The 8-bit image's value at p (pixel centres at integers), bilinear; points off the image take
// the nearest edge pixel's value.
inline float Bilinear(const cv::Mat& gray, cv::Point2f p)
{
	if (!std::isfinite(p.x) || !std::isfinite(p.y) || gray.empty())
		return 0.f;
	const float x = std::clamp(p.x, 0.f, float(gray.cols - 1));
	const float y = std::clamp(p.y, 0.f, float(gray.rows - 1));
	const int x0 = std::min(int(x), std::max(gray.cols - 2, 0));
	const int y0 = std::min(int(y), std::max(gray.rows - 2, 0));
	const int x1 = std::min(x0 + 1, gray.cols - 1);
	const int y1 = std::min(y0 + 1, gray.rows - 1);
	const float fx = x - float(x0), fy = y - float(y0);
	const uint8_t* r0 = gray.ptr<uint8_t>(y0);
	const uint8_t* r1 = gray.ptr<uint8_t>(y1);
	const float top = float(r0[x0]) + fx * float(r0[x1] - r0[x0]);
	const float bottom = float(r1[x0]) + fx * float(r1[x1] - r1[x0]);
	return top + fy * (bottom - top);
}

// A homography applied to one point.
inline cv::Point2f Apply(const cv::Matx33d& h, cv::Point2f p)
{
	const double x = h(0, 0) * p.x + h(0, 1) * p.y + h(0, 2);
	const double y = h(1, 0) * p.x + h(1, 1) * p.y + h(1, 2);
	double w = h(2, 0) * p.x + h(2, 1) * p.y + h(2, 2);
	if (std::abs(w) < 1e-12)
		w = w < 0 ? -1e-12 : 1e-12;
	return {float(x / w), float(y / w)};
}

} // namespace kx::qr
