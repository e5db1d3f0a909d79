// SPDX-License-Identifier: Apache-2.0
#include "decode/qr/FinderTriples.h"

#include "decode/qr/QrVersion.h"

#include <algorithm>
#include <cmath>

namespace kx::qr {

namespace {

// Groups finder patterns into threes that could be the corners of one code and ranks them.
// FinderTriples tries threes of found patterns, then pairs whose third pattern is a shifted copy
// of one of the two. Both kinds go through Triple, which rejects a three by leaving its score at
// 0, or else orders and scores it. The search looks at the first kMostPatterns entries, so the
// input must come best first. AddFinderCorners relies on the order Triple sets when it hands a
// chosen triple's corners to the grid model.
constexpr float kMaxSizeRatio = 2.f;
constexpr float kMaxCos = 0.6f;       // the corner's angle between about 53 and 127 degrees
constexpr float kMaxSideTurn = 0.42f; // radians (24 degrees) between a pattern's sides and the code's
constexpr size_t kMostPatterns = 40;
constexpr float kMaxPairSizeRatio = 1.5f; // two patterns alone must agree more than three

float Cross(cv::Point2f a, cv::Point2f b)
{
	return a.x * b.y - a.y * b.x;
}

// How far the direction d is turned from the nearest side of the pattern, in radians.
float SideTurn(const FinderPattern& p, cv::Point2f d)
{
	const cv::Point2f side = p.corners[1] - p.corners[0];
	// Folded to the nearest of the four sides: 100 degrees leaves 10 after the remainder, and 80
	// becomes 90 - 80 = 10.
	float turn = std::abs(std::atan2(Cross(side, d), side.dot(d)));
	turn = std::fmod(turn, float(CV_PI / 2));
	return std::min(turn, float(CV_PI / 2) - turn);
}

// Modules between the centres of two patterns, and the dimension it means.
float Spacing(const FinderPattern& a, const FinderPattern& b)
{
	// Each centre lies 3.5 modules inside the code's edge, hence the 7: centres 14 modules apart
	// mean a dimension of 21.
	return float(cv::norm(a.centre - b.centre)) / ((a.moduleSize + b.moduleSize) / 2) + 7.f;
}

// The triple with corner at its top-left, or score 0 when the three cannot be one code.
FinderTriple Triple(const FinderPattern& corner, const FinderPattern& b, const FinderPattern& c)
{
	FinderTriple t;
	const float sizes[3] = {corner.moduleSize, b.moduleSize, c.moduleSize};
	if (*std::max_element(sizes, sizes + 3) > kMaxSizeRatio * *std::min_element(sizes, sizes + 3))
		return t;
	const cv::Point2f ab = b.centre - corner.centre, ac = c.centre - corner.centre;
	const float cosine = ab.dot(ac) / std::max(1e-6f, float(cv::norm(ab) * cv::norm(ac)));
	if (std::abs(cosine) > kMaxCos)
		return t;
	const float turn = std::max({SideTurn(corner, ab), SideTurn(corner, ac), SideTurn(b, ab), SideTurn(c, ac)});
	if (turn > kMaxSideTurn)
		return t;
	const float db = Spacing(corner, b), dc = Spacing(corner, c);
	const float dimension = (db + dc) / 2;
	// The two arms must nearly agree: 21 and 29 differ by 8, over 0.3 of their mean 25 (7.5), and
	// are rejected.
	if (std::abs(db - dc) > 0.3f * dimension || dimension < Dimension(kMinVersion) - 4.f
	    || dimension > Dimension(kMaxVersion) + 12.f)
		return t;
	// With y down, a positive cross product means ac lies clockwise of ab: ab = (1, 0) and ac =
	// (0, 1) give 1, so b is the top-right.
	const bool turnsRight = Cross(ab, ac) > 0;
	t.at[0] = corner;
	t.at[1] = turnsRight ? b : c;
	t.at[2] = turnsRight ? c : b;
	t.dimension = dimension;
	// The penalties can bring this to 0 or below, which callers treat as a rejection.
	t.score = corner.score + b.score + c.score - std::abs(cosine) - turn - std::abs(db - dc) / dimension;
	return t;
}

// A pattern like p moved to centre.
FinderPattern PlacedLike(const FinderPattern& p, cv::Point2f centre)
{
	FinderPattern placed = p;
	for (cv::Point2f& c : placed.corners)
		c += centre - p.centre;
	placed.centre = centre;
	// A placed pattern earns nothing, so a pair is ranked by its two found patterns.
	placed.score = 0;
	return placed;
}

void AddPlaced(FinderTriple t, const FinderPattern& placed, std::vector<FinderTriple>& out)
{
	if (t.score <= 0)
		return;
	// Triple may have swapped the patterns but copies their centres unchanged, so exact equality
	// finds the placed one.
	for (int i = 0; i < 3; ++i)
		t.placed[i] = t.at[i].centre == placed.centre;
	out.push_back(t);
}

// The codes two patterns may be two corners of, the third corner placed.
void AddPairs(const FinderPattern& a, const FinderPattern& b, std::vector<FinderTriple>& out)
{
	if (std::max(a.moduleSize, b.moduleSize) > kMaxPairSizeRatio * std::min(a.moduleSize, b.moduleSize))
		return;
	const cv::Point2f ab = b.centre - a.centre, across(-ab.y, ab.x);
	for (float side : {1.f, -1.f}) {
		const FinderPattern besideA = PlacedLike(a, a.centre + across * side);
		AddPlaced(Triple(a, b, besideA), besideA, out);
		const FinderPattern besideB = PlacedLike(b, b.centre + across * side);
		AddPlaced(Triple(b, a, besideB), besideB, out);
		// The found two as ends of the diagonal: (0, 0) and (10, 10) put the corner at (0, 10) or
		// (10, 0).
		const FinderPattern corner = PlacedLike(a, (a.centre + b.centre) / 2 + across * (side / 2));
		AddPlaced(Triple(corner, a, b), corner, out);
	}
}

void KeepBest(std::vector<FinderTriple>& triples, size_t most)
{
	std::stable_sort(triples.begin(), triples.end(),
	                 [](const FinderTriple& a, const FinderTriple& b) { return a.score > b.score; });
	if (triples.size() > most)
		triples.resize(most);
}

} // namespace

float FinderTriple::dark() const
{
	return (at[0].dark + at[1].dark + at[2].dark) / 3;
}

float FinderTriple::light() const
{
	return (at[0].light + at[1].light + at[2].light) / 3;
}

void AddFinderCorners(const FinderTriple& t, int dimension, GridModel& model)
{
	const float n = float(dimension);
	// Each row starts at the pattern's outer corner and runs clockwise, the turn Finish gives the
	// corners, so one starting index aligns all four.
	const cv::Point2f modules[3][4] = {{{0, 0}, {7, 0}, {7, 7}, {0, 7}},
	                                   {{n, 0}, {n, 7}, {n - 7, 7}, {n - 7, 0}},
	                                   {{0, n}, {0, n - 7}, {7, n - 7}, {7, n}}};
	const cv::Point2f middle = (t.at[1].centre + t.at[2].centre) / 2;
	for (int f = 0; f < 3; ++f) {
		const FinderPattern& p = t.at[f];
		int outer = 0;
		for (int i = 1; i < 4; ++i)
			if (cv::norm(p.corners[i] - middle) > cv::norm(p.corners[outer] - middle))
				outer = i;
		for (int k = 0; k < 4; ++k)
			model.add(modules[f][k], p.corners[(outer + k) % 4]);
	}
}

std::vector<FinderTriple> FinderTriples(const std::vector<FinderPattern>& patterns, size_t most, size_t placed)
{
	const size_t n = std::min(patterns.size(), kMostPatterns);
	std::vector<FinderTriple> triples;
	for (size_t i = 0; i < n; ++i)
		for (size_t j = i + 1; j < n; ++j)
			for (size_t k = j + 1; k < n; ++k) {
				const FinderPattern* p[3] = {&patterns[i], &patterns[j], &patterns[k]};
				FinderTriple best;
				for (int c = 0; c < 3; ++c) {
					const FinderTriple t = Triple(*p[c], *p[(c + 1) % 3], *p[(c + 2) % 3]);
					if (t.score > best.score)
						best = t;
				}
				if (best.score > 0)
					triples.push_back(best);
			}
	KeepBest(triples, most);
	std::vector<FinderTriple> pairs;
	for (size_t i = 0; i < n; ++i)
		for (size_t j = i + 1; j < n; ++j)
			AddPairs(patterns[i], patterns[j], pairs);
	// Trimmed apart from the full triples, so pairs cannot displace them; with placed at 0 none
	// remain.
	KeepBest(pairs, placed);
	triples.insert(triples.end(), pairs.begin(), pairs.end());
	return triples;
}

} // namespace kx::qr
