// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

namespace kxtest {

// A detector output buffer built cell by cell: every cell starts below the score threshold.
class DetectorOutput
{
public:
	static constexpr int kSize = 37800;

	DetectorOutput();

	// Writes one cell of a head (0, 1, 2) from its four edge distances and its score logit.
	void setCell(int head, int row, int col, float left, float top, float right, float bottom, float score);

	// Writes the box (network-input pixels) into the cell of the head that holds its centre.
	void addBox(float x, float y, float w, float h, float score, int head = 0);

	// A copy allocated the way the detector input stage allocates it, for PostProcess to release.
	float* release() const;

	std::vector<float>& values() { return values_; }

	static int headOffset(int head);
	static int stride(int head);
	static int gridCols(int head);

private:
	std::vector<float> values_;
};

} // namespace kxtest
