// SPDX-License-Identifier: Apache-2.0
#pragma once

// One code as a reader returned it: its text, its symbology and where it lies in the picture.

#include <opencv2/core.hpp>

#include <array>
#include <string>

namespace kxtools {

using Quad = std::array<cv::Point2f, 4>;

struct CodeResult
{
	std::string text;
	std::string format; // the reader's name for the symbology; empty when it gives none
	Quad corners{};     // picture pixels, in the reader's order
	bool hasCorners = false;

	cv::Point2f centre() const; // of the corners
};

// The mean of the corners.
cv::Point2f QuadCentre(const Quad& quad);

// The corners of an upright box, clockwise from its top-left.
Quad BoxCorners(float x, float y, float width, float height);

// Whether a point lies inside the quadrilateral or on its edge, whatever the corners' order.
bool QuadContains(const Quad& quad, cv::Point2f point);

} // namespace kxtools
