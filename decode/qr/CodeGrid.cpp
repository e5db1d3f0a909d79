// SPDX-License-Identifier: Apache-2.0
#include "decode/qr/CodeGrid.h"

#include "decode/qr/AlignmentPatterns.h"
#include "decode/qr/Bilinear.h"
#include "decode/qr/FinderPatterns.h"
#include "decode/qr/GridSampler.h"
#include "decode/qr/QrFormat.h"
#include "decode/qr/QrLayout.h"
#include "decode/qr/QrVersion.h"
#include "decode/qr/TimingPatterns.h"

#include <algorithm>
#include <utility>
#include <cmath>

namespace kx::qr {

namespace {

constexpr size_t kTriesOfTriples = 3;
constexpr size_t kPlacedCandidates = 12; // of which the timing patterns pick kTriesOfTriples

// Samples a module of the timing patterns' profile per this many steps.
constexpr int kTimingSteps = 8;

// Each pattern's corners with their module coordinates, from its outer corner (the one farthest
// from the code's middle) round in the image's turn.
void AddFinders(const FinderTriple& t, int d, GridModel& model)
{
	const float n = float(d);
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

GridModel FinderModel(const FinderTriple& t, int d)
{
	GridModel model;
	AddFinders(t, d, model);
	model.fit(false);
	return model;
}

template <size_t N>
uint32_t SampleBits(const cv::Mat& gray, const GridModel& model, const std::array<cv::Point, N>& at, float threshold,
                    bool transposed)
{
	uint32_t bits = 0;
	for (const cv::Point& p : at) {
		const cv::Point2f m = transposed ? cv::Point2f(float(p.y), float(p.x)) : cv::Point2f(float(p.x), float(p.y));
		bits = (bits << 1) | (Bilinear(gray, model.map(m + cv::Point2f(0.5f, 0.5f))) < threshold ? 1u : 0u);
	}
	return bits;
}

// The version of the candidates whose version information, read where it would be, says so.
int VersionFromInfo(const cv::Mat& gray, const FinderTriple& t, const std::vector<int>& candidates, float threshold)
{
	for (int v : candidates) {
		if (v < kFirstVersionWithInfo)
			continue;
		const GridModel model = FinderModel(t, Dimension(v));
		for (bool transposed : {false, true})
			for (int copy : {0, 1}) {
				int distance = 0;
				const uint32_t bits = SampleBits(gray, model, VersionModules(Dimension(v), copy), threshold, transposed);
				if (NearestVersion(bits, distance) == v && distance <= kMaxVersionDistance)
					return v;
			}
	}
	return 0;
}

// The dark runs between two finder patterns along a timing pattern, from the module at from to
// the one at to (module coordinates).
int TimingRuns(const cv::Mat& gray, const GridModel& model, cv::Point2f from, cv::Point2f to, float threshold)
{
	const int steps = int(std::lround(cv::norm(to - from))) * kTimingSteps;
	int runs = 0, length = 0;
	bool inRun = false;
	for (int i = 0; i <= steps; ++i) {
		const cv::Point2f m = from + (to - from) * (float(i) / float(std::max(steps, 1)));
		const bool dark = Bilinear(gray, model.map(m)) < threshold;
		// A run counts once it is a quarter of a module long, so that noise does not split or add one.
		length = dark == inRun ? 0 : length + 1;
		if (length >= kTimingSteps / 4) {
			inRun = dark;
			length = 0;
			runs += dark;
		}
	}
	return runs;
}

// The version the timing patterns count (each has 2 v + 1 dark modules), 0 when they disagree.
int VersionFromTiming(const cv::Mat& gray, const FinderTriple& t, float dimension, float threshold)
{
	const int d = int(std::lround(dimension));
	const GridModel model = FinderModel(t, d);
	const float n = float(d);
	const int row = TimingRuns(gray, model, {7.5f, 6.5f}, {n - 7.5f, 6.5f}, threshold);
	const int column = TimingRuns(gray, model, {6.5f, 7.5f}, {6.5f, n - 7.5f}, threshold);
	const int vr = (row - 1) / 2, vc = (column - 1) / 2;
	const float guess = (dimension - 17) / 4;
	const bool rowFits = row % 2 == 1 && vr >= kMinVersion && std::abs(float(vr) - guess) <= 3;
	const bool columnFits = column % 2 == 1 && vc >= kMinVersion && std::abs(float(vc) - guess) <= 3;
	if (rowFits && columnFits)
		return vr == vc ? vr : 0;
	return rowFits ? vr : columnFits ? vc : 0;
}

std::vector<int> VersionCandidates(float dimension)
{
	const float guess = (dimension - 17) / 4;
	const int reach = std::max(2, int(std::lround(guess / 10)));
	std::vector<int> versions;
	for (int v = kMinVersion; v <= kMaxVersion; ++v)
		if (std::abs(float(v) - guess) <= float(reach) + 0.5f)
			versions.push_back(v);
	std::stable_sort(versions.begin(), versions.end(),
	                 [&](int a, int b) { return std::abs(float(a) - guess) < std::abs(float(b) - guess); });
	return versions;
}

// Mid gray between the triple's dark and light modules.
float Threshold(const FinderTriple& t)
{
	float sum = 0;
	for (const FinderPattern& p : t.at)
		sum += (p.dark + p.light) / 6;
	return sum;
}

Format FormatOf(const cv::Mat& modules)
{
	const int d = modules.rows;
	return NearestFormat(uint16_t(ReadBits(modules, FormatModules(d, 0))), uint16_t(ReadBits(modules, FormatModules(d, 1))));
}

// The version its information says, or else the one the timing patterns count when the spacing
// agrees, or else the spacing's (damage may add or hide a timing run).
int ChooseVersion(const cv::Mat& gray, const FinderTriple& triple)
{
	const std::vector<int> candidates = VersionCandidates(triple.dimension);
	if (candidates.empty())
		return 0;
	const float threshold = Threshold(triple);
	if (const int v = VersionFromInfo(gray, triple, candidates, threshold))
		return v;
	const int timing = VersionFromTiming(gray, triple, triple.dimension, threshold);
	return timing && std::abs(float(timing) - (triple.dimension - 17) / 4) <= 1 ? timing : candidates.front();
}

// How far the timing patterns between the triple's patterns are from the count its spacing
// expects, at the better of the two.
int TimingMismatch(const cv::Mat& gray, const FinderTriple& triple)
{
	const int d = int(std::lround(triple.dimension));
	const GridModel model = FinderModel(triple, d);
	const float n = float(d), threshold = Threshold(triple);
	const int expected = 2 * int(std::lround((triple.dimension - 17) / 4)) + 1;
	const int row = TimingRuns(gray, model, {7.5f, 6.5f}, {n - 7.5f, 6.5f}, threshold);
	const int column = TimingRuns(gray, model, {6.5f, 7.5f}, {6.5f, n - 7.5f}, threshold);
	return std::min(std::abs(row - expected), std::abs(column - expected));
}

} // namespace

std::vector<FinderTriple> CodeCandidates(const cv::Mat& gray)
{
	std::vector<FinderTriple> all = FinderTriples(FindFinderPatterns(gray), kTriesOfTriples, kPlacedCandidates);
	const auto placed = std::find_if(all.begin(), all.end(), [](const FinderTriple& t) { return t.guessed(); });
	std::vector<std::pair<int, FinderTriple>> ranked;
	for (auto it = placed; it != all.end(); ++it)
		ranked.emplace_back(TimingMismatch(gray, *it), *it);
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
		out[i] = model.map(mirrored ? cv::Point2f(m.y, m.x) : m);
	}
}

bool FitCodeGrid(const cv::Mat& gray, const FinderTriple& triple, CodeGrid& out, int version)
{
	float dark = 0, light = 0;
	for (const FinderPattern& p : triple.at) {
		dark += p.dark / 3;
		light += p.light / 3;
	}
	if (version == 0)
		version = ChooseVersion(gray, triple);
	if (version < kMinVersion || version > kMaxVersion)
		return false;
	const int d = Dimension(version);
	out = CodeGrid();
	out.version = version;
	out.dark = dark;
	out.light = light;
	AddFinders(triple, d, out.model);
	if (!out.model.fit(false))
		return false;
	const size_t centres = AlignmentCentres(version).size();
	out.alignmentCount = centres > 0 ? int(centres * centres) - 3 : 0;
	out.alignmentFound = AddAlignmentPatterns(gray, version, light - dark, out.model);
	if (!out.model.fit(true))
		return false;
	AddTimingPoints(gray, version, light - dark, out.model);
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
	const Format upright = FormatOf(sampled), mirrored = FormatOf(transposed);
	grid.mirrored = mirrored.distance < upright.distance;
	grid.modules = grid.mirrored ? transposed : sampled;
	grid.formatDistance = std::min(upright.distance, mirrored.distance);
}

} // namespace kx::qr
