// SPDX-License-Identifier: Apache-2.0
#pragma once

// The finder patterns of QR codes in a gray image, found as squares among the outlines of a
// locally thresholded copy and kept when the modules about them show the pattern's rings.

#include <opencv2/core.hpp>

#include <vector>

namespace kx::qr {

struct FinderPattern
{
	cv::Point2f corners[4]; // the outer corners, in turn round the square
	cv::Point2f centre;
	float moduleSize = 0;      // the mean side over 7
	float score = 0;           // share of its 49 modules that match the pattern
	float dark = 0, light = 0; // the mean gray of its dark and of its light modules
};

// Every finder pattern of the image, the likeliest first; at most a few hundred.
std::vector<FinderPattern> FindFinderPatterns(const cv::Mat& gray);

// How well the modules of a finder pattern match it when the square (a homography from the
// pattern's module coordinates, 0 to 7 across) lies on the image.
struct FinderFit
{
	int inner = 0;             // of the 25 modules of its centre and light ring
	int outer = 0;             // of the 24 of its outer ring
	float dark = 0, light = 0; // the mean gray of the modules that should be dark and light

	// Most modules, or a whole centre and light ring with an outer ring broken (at its corners,
	// by a bar, by glare).
	bool matches() const { return inner + outer >= 40 || (inner >= 23 && outer >= 12); }
};
FinderFit FitFinder(const cv::Mat& gray, const cv::Matx33d& square);

} // namespace kx::qr
