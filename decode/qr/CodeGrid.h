// SPDX-License-Identifier: Apache-2.0
#pragma once

// A code's module grid fitted to the image from its finder patterns: the version from their
// spacing, the timing patterns and the version information, then every alignment pattern, then
// the format information, which also says whether the code is mirrored.

#include "decode/qr/FinderTriples.h"
#include "decode/qr/GridModel.h"

#include <opencv2/core.hpp>

#include <vector>

namespace kx::qr {

struct CodeGrid
{
	int version = 0;
	// The modules as sampled are the code's transposed: it was mirrored.
	bool mirrored = false;
	// From module coordinates as sampled (the finder triple's turn) to the image.
	GridModel model;
	cv::Mat modules; // the dark modules, the code's turn (already transposed back)
	int formatDistance = 99;

	int dimension() const { return 17 + 4 * version; }
	// The code's corners in the image: top-left, top-right, bottom-right, bottom-left of the code
	// the right way round.
	void corners(cv::Point2f out[4]) const;
};

// The triples of finder patterns worth a grid, the likeliest first: those of three patterns
// found, then those of two and a third placed whose timing patterns count best (a pattern placed
// on the wrong side of the other two puts them outside the code).
std::vector<FinderTriple> CodeCandidates(const cv::Mat& gray);

// The grid of the code the triple frames, for the version given (0: the version found), and its
// modules sampled; false when no version fits.
bool FitCodeGrid(const cv::Mat& gray, const FinderTriple& triple, CodeGrid& out, int version = 0);

// The grid's modules sampled anew from its model, and their turn.
void SampleCodeGrid(const cv::Mat& gray, CodeGrid& grid);

} // namespace kx::qr
