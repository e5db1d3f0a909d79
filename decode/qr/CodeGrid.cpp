// SPDX-License-Identifier: Apache-2.0
#include "decode/qr/CodeGrid.h"

#include "decode/qr/AlignmentPatterns.h"
#include "decode/qr/CodeVersion.h"
#include "decode/qr/FinderPatterns.h"
#include "decode/qr/GridSampler.h"
#include "decode/qr/QrLayout.h"
#include "decode/qr/QrVersion.h"
#include "decode/qr/TimingPatterns.h"

#include <algorithm>
#include <utility>

namespace kx::qr {

namespace {

// Ranks finder triples and turns one into a sampled grid. The model gains points in stages, finder
// corners, then alignment patterns, then timing points, and is refitted between them because each
// stage looks where the last fit points. Sampling then settles the turn, which corners() needs.
constexpr size_t kTriesOfTriples = 3;
constexpr size_t kPlacedCandidates = 12; // of which the timing patterns pick kTriesOfTriples

} // namespace

std::vector<FinderTriple> CodeCandidates(const cv::Mat& gray)
{
	std::vector<FinderTriple> all = FinderTriples(FindFinderPatterns(gray), kTriesOfTriples, kPlacedCandidates);
	// Splits the list at its first guessed triple, so this relies on FinderTriples putting the
	// found ones first.
	const auto placed = std::find_if(all.begin(), all.end(), [](const FinderTriple& t) { return t.guessed(); });
	std::vector<std::pair<int, FinderTriple>> ranked;
	for (auto it = placed; it != all.end(); ++it)
		ranked.emplace_back(TimingMismatch(gray, *it), *it);
	// Stable, so triples with equal mismatch keep the order FinderTriples gave them.
	std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
	all.erase(placed, all.end());
	for (size_t i = 0; i < ranked.size() && i < kTriesOfTriples; ++i)
		all.push_back(ranked[i].second);
	return all;
}

void CodeGrid::corners(cv::Point2f out[4]) const
{
	const float n = float(dimension());
	const cv::Point2f upright[4] = {{0, 0}, {n, 0}, {n, n}, {0, n}};
	for (int i = 0; i < 4; ++i) {
		const cv::Point2f m = upright[i];
		// The model takes coordinates as sampled, so a mirrored code's are swapped: with n = 21,
		// top-right (21, 0) is looked up at (0, 21).
		out[i] = model.map(mirrored ? cv::Point2f(m.y, m.x) : m);
	}
}

bool FitCodeGrid(const cv::Mat& gray, const FinderTriple& triple, CodeGrid& out, int version)
{
	if (version == 0)
		version = ChooseVersion(gray, triple);
	// Also catches the 0 that ChooseVersion returns when it has no candidate. Here out is still
	// untouched; later failures leave it partly filled.
	if (version < kMinVersion || version > kMaxVersion)
		return false;
	const int d = Dimension(version);
	out = CodeGrid();
	out.version = version;
	AddFinderCorners(triple, d, out.model);
	if (!out.model.fit(false))
		return false;
	const float contrast = triple.light() - triple.dark();
	AddAlignmentPatterns(gray, version, contrast, out.model);
	// AddAlignmentPatterns fits before each search, not after its last find, so that point counts
	// only from here.
	if (!out.model.fit(true))
		return false;
	AddTimingPoints(gray, version, contrast, out.model);
	if (!out.model.fit(true))
		return false;
	out.model.tabulate(d);
	SampleCodeGrid(gray, out);
	return true;
}

void SampleCodeGrid(const cv::Mat& gray, CodeGrid& grid)
{
	const cv::Mat sampled = DarkModules(SampleModules(gray, grid.model, grid.dimension()));
	cv::Mat transposed;
	cv::transpose(sampled, transposed);
	const Format upright = FormatOfModules(sampled), mirrored = FormatOfModules(transposed);
	// The reading nearer a valid format wins: distances 3 upright and 1 transposed mean mirrored,
	// while a tie stays upright.
	grid.mirrored = mirrored.distance < upright.distance;
	grid.modules = grid.mirrored ? transposed : sampled;
	grid.formatDistance = std::min(upright.distance, mirrored.distance);
}

} // namespace kx::qr
