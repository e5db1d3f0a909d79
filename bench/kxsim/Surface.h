// SPDX-License-Identifier: Apache-2.0
#pragma once

// What a segment's camera looks at: a textured surface with a printed QR code on a white label,
// as reflectances in linear light, each as a pyramid of textures (level 0 the finest).

#include "bench/kxsim/Scene.h"

#include <opencv2/core.hpp>

#include <array>
#include <vector>

namespace kxsim {

struct Texture
{
	std::vector<cv::Mat> levels; // each half the size of the one before
	cv::Matx33d toPlane;         // level-0 texel (pixel centres at integers) to plane metres

	// Level `level` texels to plane metres.
	cv::Matx33d levelToPlane(int level) const;
};

struct Surface
{
	Texture background; // CV_32F: the surface, lit
	Texture label;      // CV_32FC2: the label's reflectance, lit, and its coverage (1)
	int modules = 0;    // of the symbol, per side
};

Surface BuildSurface(const Segment& segment);

// The symbol's corners on the plane (metres): its top-left, top-right, bottom-right and
// bottom-left as printed.
std::array<cv::Point2d, 4> SymbolCorners(const Segment& segment);

// The number of modules a side of the scene's QR code (ECC level M), 0 when it cannot be encoded.
int ModulesOf(const std::string& text);

} // namespace kxsim
