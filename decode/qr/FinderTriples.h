// SPDX-License-Identifier: Apache-2.0
#pragma once

// Finder patterns grouped as the three corners of one code.

#include "decode/qr/FinderPatterns.h"
#include "decode/qr/GridModel.h"

#include <vector>

namespace kx::qr {

// Top-left, top-right and bottom-left as the image shows them when the code is not mirrored (a
// mirrored code shows its top-right pattern where this says bottom-left).
struct FinderTriple
{
	FinderPattern at[3];
	// Not found but placed where the other two put it: a damaged pattern.
	bool placed[3] = {false, false, false};
	float dimension = 0; // modules a side, as the patterns' spacing says
	float score = 0;

	bool guessed() const { return placed[0] || placed[1] || placed[2]; }
	// The mean gray of the patterns' dark and of their light modules.
	float dark() const;
	float light() const;
};

// The likeliest triples of the patterns, at most most of them, the best first; then at most placed
// more of two patterns each, the third placed where a code of those two would have it (beside
// either, on either side, or across the diagonal).
std::vector<FinderTriple> FinderTriples(const std::vector<FinderPattern>& patterns, size_t most, size_t placed = 0);

// Adds each pattern's four corners to the model with their module coordinates in a code of the
// dimension, from its outer corner (the one farthest from the code's middle) round in the image's
// turn.
void AddFinderCorners(const FinderTriple& triple, int dimension, GridModel& model);

} // namespace kx::qr
