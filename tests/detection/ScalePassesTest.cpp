// SPDX-License-Identifier: Apache-2.0
// The tiles the detector sees a large frame through, and the one suppression over several passes.
#include "detection/ScalePasses.h"

#include "DetectorOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kx::Candidate;

namespace {

struct TileCase
{
	const char* name;
	cv::Rect bounds;
	float scale, overlap;
	size_t count;
};

// Every pixel of bounds lies in some tile.
bool Covers(const std::vector<cv::Rect>& tiles, const cv::Rect& bounds)
{
	cv::Mat covered(bounds.size(), CV_8UC1, cv::Scalar(0));
	for (const cv::Rect& t : tiles)
		covered(t - bounds.tl()).setTo(1);
	return cv::countNonZero(covered) == bounds.area();
}

} // namespace

// As many tiles as the scale needs, each of the input's shape turned as the bounds are, at least
// that fine, neighbours sharing at least the overlap, the bounds covered.
TEST(ScalePasses, TilesCoverTheBoundsAtTheScaleAsked)
{
	const TileCase cases[] = {
		{"landscape photo at half scale", {0, 0, 1920, 1440}, 0.5f, 0.25f, 4},
		{"portrait photo at half scale", {0, 0, 1440, 1920}, 0.5f, 0.25f, 4},
		{"portrait photo, finer", {0, 0, 1440, 1920}, 0.75f, 0.25f, 9},
		{"a box inside the frame", {300, 200, 900, 700}, 1.0f, 0.25f, 4},
		{"a wide strip", {0, 0, 3000, 500}, 0.5f, 0.1f, 3},
	};
	for (const TileCase& c : cases) {
		SCOPED_TRACE(c.name);
		const std::vector<cv::Rect> tiles = kx::TileAreas(c.bounds, c.scale, c.overlap);
		ASSERT_EQ(tiles.size(), c.count);
		EXPECT_TRUE(Covers(tiles, c.bounds));
		const bool turned = c.bounds.height > c.bounds.width;
		for (const cv::Rect& t : tiles) {
			EXPECT_EQ(t & c.bounds, t);
			EXPECT_GE(kx::AreaScale(t), c.scale * 0.999f);
			if (t.width < c.bounds.width && t.height < c.bounds.height) {
				EXPECT_NEAR(double(t.width) / t.height, turned ? 0.75 : 4.0 / 3.0, 0.01);
			}
		}
		// Neighbours along each axis share at least the overlap of a tile.
		for (size_t i = 0; i + 1 < tiles.size(); ++i) {
			const cv::Rect& a = tiles[i];
			const cv::Rect& b = tiles[i + 1];
			if (a.y == b.y) {
				EXPECT_GE(a.x + a.width - b.x, int(c.overlap * a.width) - 1);
			}
		}
	}
}

// A frame the whole pass sees at the scale asked, or finer, has no tiles.
TEST(ScalePasses, NoTilesWhereOneAreaSeesItAll)
{
	EXPECT_TRUE(kx::TileAreas({0, 0, 1280, 960}, 0.5f, 0.25f).empty());
	EXPECT_TRUE(kx::TileAreas({0, 0, 640, 480}, 1.0f, 0.25f).empty());
	EXPECT_TRUE(kx::TileAreas({0, 0, 0, 480}, 1.0f, 0.25f).empty());
	EXPECT_TRUE(kx::TileAreas({0, 0, 1920, 1080}, 0.0f, 0.25f).empty());
}

// Best first; a box overlapping a better kept one by more than the overlap asked is the same code,
// one under the score is none, and a box without a number for a score is left out.
TEST(ScalePasses, OneSuppressionOverAllPasses)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const std::vector<Candidate> cells = {
		{{100, 100, 100, 100}, 1.0f}, // a code seen by the whole pass
		{{110, 105, 100, 100}, 2.0f}, // the same code seen by a tile, better
		{{170, 100, 100, 100}, 0.5f}, // its neighbour, overlapping it by a fifth
		{{400, 400, 50, 50}, -3.0f},  // below the score
		{{600, 100, 40, 40}, nan},    {{600, 300, 40, 40}, -1.0f},
	};
	const std::vector<Candidate> kept = kx::Suppress(cells, 0.3f, -2.0f);
	ASSERT_EQ(kept.size(), 3u);
	EXPECT_EQ(kept[0].score, 2.0f);
	EXPECT_EQ(kept[1].score, 0.5f);
	EXPECT_EQ(kept[2].score, -1.0f);
	// With any overlap suppressing, as the whole pass has it, the neighbour goes too.
	EXPECT_EQ(kx::Suppress(cells, 0.0f, -2.0f).size(), 2u);
}

// The cells of the detector's heads at any threshold, in the pixels of the picture it was scaled from.
TEST(ScalePasses, CellsInPicturePixels)
{
	kxtest::DetectorOutput out;
	out.addBox(100, 80, 40, 40, 3.0f, 0);
	out.addBox(300, 200, 120, 100, -2.0f, 1);
	std::vector<Candidate> cells;
	kx::CellsOf(out.values().data(), -2.5f, 0.5f, cells);
	ASSERT_EQ(cells.size(), 2u);
	EXPECT_NEAR(cells[0].box.x, 200, 2);
	EXPECT_NEAR(cells[0].box.width, 80, 2);
	EXPECT_NEAR(cells[1].box.y, 400, 2);
	EXPECT_NEAR(cells[1].box.height, 200, 2);
	cells.clear();
	kx::CellsOf(out.values().data(), 0.0f, 0.5f, cells);
	EXPECT_EQ(cells.size(), 1u);
}
