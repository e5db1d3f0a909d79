// SPDX-License-Identifier: Apache-2.0
#include "DetectorOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kxtest {

namespace {
// Builds a fake detector output in memory, so a test can place boxes without a model. The buffer
// holds three grids one after another, with six floats per cell: four logarithms of edge
// distances, the score, and one more that setCell leaves alone. addBox turns a box into a cell and
// its edge distances for setCell, and release hands out a copy.
constexpr int kOffsets[3] = {0, 28800, 36000};
constexpr int kStrides[3] = {8, 16, 32};
constexpr int kCols[3] = {80, 40, 20};

} // namespace

DetectorOutput::DetectorOutput() : values_(kSize, 0.0f)
{
	// Slot 4 of each six-float cell is its score.
	for (int i = 4; i < kSize; i += 6)
		values_[i] = -10.0f;
}

int DetectorOutput::headOffset(int head)
{
	return kOffsets[head];
}
int DetectorOutput::stride(int head)
{
	return kStrides[head];
}
int DetectorOutput::gridCols(int head)
{
	return kCols[head];
}

void DetectorOutput::setCell(int head, int row, int col, float left, float top, float right, float bottom, float score)
{
	// Head 1, row 2, column 3 starts at 28800 + (2 * 40 + 3) * 6 = 29298.
	float* cell = &values_[kOffsets[head] + (row * kCols[head] + col) * 6];
	cell[0] = std::log(left);
	cell[1] = std::log(top);
	cell[2] = std::log(right);
	cell[3] = std::log(bottom);
	cell[4] = score;
}

void DetectorOutput::addBox(float x, float y, float w, float h, float score, int head)
{
	const int s = kStrides[head];
	const int col = static_cast<int>((x + w / 2) / s);
	const int row = static_cast<int>((y + h / 2) / s);
	const float cx = float(s / 2 + col * s), cy = float(s / 2 + row * s);
	const float left = cx - x, top = cy - y, right = x + w - cx, bottom = y + h - cy;
	// setCell takes logarithms, so the distances must be positive; a failure returns here with the
	// cell unchanged.
	ASSERT_TRUE(left > 0 && top > 0 && right > 0 && bottom > 0) << "box does not hold its cell centre";
	setCell(head, row, col, left, top, right, bottom, score);
}

float* DetectorOutput::release() const
{
	// The caller owns this array, and each call allocates a new one.
	float* p = new float[kSize];
	std::copy(values_.begin(), values_.end(), p);
	return p;
}

} // namespace kxtest
