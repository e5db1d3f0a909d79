// SPDX-License-Identifier: Apache-2.0
#include "decode/qr/QrLayout.h"

#include "decode/qr/QrVersion.h"

#include <cstdlib>

namespace kx::qr {

// Maps format and version bits to module positions, reads both format copies back through them,
// and stamps the fixed patterns onto a module matrix. Points are (x, y), so x is the column, and
// each list starts with the most significant bit, as ReadBits and WriteBits expect.
std::array<cv::Point, 15> FormatModules(int dimension, int copy)
{
	std::array<cv::Point, 15> at;
	int i = 0;
	if (copy == 0) {
		// Index 6 is left out of both runs because the timing patterns occupy that column and row.
		for (int x : {0, 1, 2, 3, 4, 5, 7, 8})
			at[i++] = {x, 8};
		for (int y : {7, 5, 4, 3, 2, 1, 0})
			at[i++] = {8, y};
		return at;
	}
	// Stops short of (8, dimension - 8), which holds the dark module.
	for (int y = dimension - 1; y >= dimension - 7; --y)
		at[i++] = {8, y};
	for (int x = dimension - 8; x < dimension; ++x)
		at[i++] = {x, 8};
	return at;
}

std::array<cv::Point, 18> VersionModules(int dimension, int copy)
{
	std::array<cv::Point, 18> at;
	for (int bit = 17; bit >= 0; --bit) {
		// At dimension 45, bit 17 lands on (36, 5) and bit 0 on (34, 0); copy 0 swaps the
		// coordinates.
		const cv::Point p(dimension - 11 + bit % 3, bit / 3);
		at[size_t(17 - bit)] = copy == 0 ? cv::Point(p.y, p.x) : p;
	}
	return at;
}

Format FormatOfModules(const cv::Mat& modules)
{
	const int d = modules.rows;
	return NearestFormat(uint16_t(ReadBits(modules, FormatModules(d, 0))),
	                     uint16_t(ReadBits(modules, FormatModules(d, 1))));
}

namespace {

void Fill(cv::Mat& modules, int x0, int y0, int size, uint8_t value)
{
	// Clipping lets a finder's light square overhang the matrix: from (-1, -1), size 9 leaves 8 by
	// 8.
	const cv::Rect r = cv::Rect(x0, y0, size, size) & cv::Rect(0, 0, modules.cols, modules.rows);
	modules(r).setTo(value);
}

// A square pattern of rings about (cx, cy): ring(distance) is 1 for dark.
template <typename Ring>
void DrawRings(cv::Mat& modules, int cx, int cy, int radius, Ring ring)
{
	for (int dy = -radius; dy <= radius; ++dy)
		for (int dx = -radius; dx <= radius; ++dx) {
			const int x = cx + dx, y = cy + dy;
			if (x >= 0 && y >= 0 && x < modules.cols && y < modules.rows)
				modules.at<uint8_t>(y, x) = ring(std::max(std::abs(dx), std::abs(dy)));
		}
}

void DrawFinder(cv::Mat& modules, int x0, int y0)
{
	Fill(modules, x0 - 1, y0 - 1, 9, 0);
	DrawRings(modules, x0 + 3, y0 + 3, 3, [](int d) { return uint8_t(d != 2); });
}

} // namespace

void DrawFixedPatterns(cv::Mat& modules, int version)
{
	const int n = Dimension(version);
	for (int i = 8; i < n - 8; ++i) {
		modules.at<uint8_t>(6, i) = uint8_t(i % 2 == 0);
		modules.at<uint8_t>(i, 6) = uint8_t(i % 2 == 0);
	}
	DrawFinder(modules, 0, 0);
	DrawFinder(modules, n - 7, 0);
	DrawFinder(modules, 0, n - 7);
	const std::vector<int> centres = AlignmentCentres(version);
	for (int cy : centres)
		for (int cx : centres) {
			// Version 7 has centres 6, 22 and 38: nine pairs, less these three that would
			// overwrite finders, leave six.
			const bool underFinder = (cx == 6 && cy == 6) || (cx == 6 && cy == n - 7) || (cx == n - 7 && cy == 6);
			if (!underFinder)
				DrawRings(modules, cx, cy, 2, [](int d) { return uint8_t(d != 1); });
		}
	modules.at<uint8_t>(n - 8, 8) = 1;
}

} // namespace kx::qr
