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
	cv::Mat grays;         // every module's gray as sampled (float), the triple's turn
	cv::Mat modules;       // the dark modules, the code's turn (already transposed back)
	int formatDistance = 99;
	int alignmentFound = 0, alignmentCount = 0;
	float dark = 0, light = 0;

	int dimension() const { return 17 + 4 * version; }
	// The code's corners in the image: top-left, top-right, bottom-right, bottom-left of the code
	// the right way round.
	void corners(cv::Point2f out[4]) const;
};

// The versions the code the triple frames may have, the likeliest first: the one its version
// information says, or those its spacing and timing patterns allow.
std::vector<int> VersionsToTry(const cv::Mat& gray, const FinderTriple& triple);

// The grid of the code the triple frames, for the version given (0: the version found), and its
// modules sampled; false when no version fits.
bool FitCodeGrid(const cv::Mat& gray, const FinderTriple& triple, CodeGrid& out, int version = 0);

// The grid's modules sampled anew from its model, then thresholded.
void SampleCodeGrid(const cv::Mat& gray, CodeGrid& grid);

// The grid's dark modules from its grays (locally, or against one threshold), and their turn.
void ThresholdCodeGrid(CodeGrid& grid, bool global = false);

} // namespace kx::qr
