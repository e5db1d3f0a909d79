// SPDX-License-Identifier: Apache-2.0
#include "decode/qr/CodeVersion.h"

#include "decode/qr/Bilinear.h"
#include "decode/qr/QrLayout.h"
#include "decode/qr/QrVersion.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kx::qr {

namespace {

// Samples a module of the timing patterns' profile per this many steps.
constexpr int kTimingSteps = 8;

GridModel FinderModel(const FinderTriple& t, int d)
{
	GridModel model;
	AddFinderCorners(t, d, model);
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
				const uint32_t bits =
					SampleBits(gray, model, VersionModules(Dimension(v), copy), threshold, transposed);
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

} // namespace

int ChooseVersion(const cv::Mat& gray, const FinderTriple& triple)
{
	const std::vector<int> candidates = VersionCandidates(triple.dimension);
	if (candidates.empty())
		return 0;
	const float threshold = (triple.dark() + triple.light()) / 2;
	if (const int v = VersionFromInfo(gray, triple, candidates, threshold))
		return v;
	const int timing = VersionFromTiming(gray, triple, triple.dimension, threshold);
	return timing && std::abs(float(timing) - (triple.dimension - 17) / 4) <= 1 ? timing : candidates.front();
}

int TimingMismatch(const cv::Mat& gray, const FinderTriple& triple)
{
	const int d = int(std::lround(triple.dimension));
	const GridModel model = FinderModel(triple, d);
	const float n = float(d), threshold = (triple.dark() + triple.light()) / 2;
	const int expected = 2 * int(std::lround((triple.dimension - 17) / 4)) + 1;
	const int row = TimingRuns(gray, model, {7.5f, 6.5f}, {n - 7.5f, 6.5f}, threshold);
	const int column = TimingRuns(gray, model, {6.5f, 7.5f}, {6.5f, n - 7.5f}, threshold);
	return std::min(std::abs(row - expected), std::abs(column - expected));
}

} // namespace kx::qr
