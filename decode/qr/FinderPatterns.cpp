// SPDX-License-Identifier: Apache-2.0
#include "decode/qr/FinderPatterns.h"

#include "decode/qr/Bilinear.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace kx::qr {

namespace {

constexpr float kMinContrast = 16.f;
constexpr double kMinArea = 12;
constexpr size_t kMaxPatterns = 200;

cv::Mat DarkPixels(const cv::Mat& gray)
{
	// A window of an eighth of the image: several modules of the codes that fill a region, so that
	// a finder's centre stays dark, and local enough for light that changes across the code.
	const int block = std::clamp(std::min(gray.cols, gray.rows) / 8, 15, 151) | 1;
	cv::Mat dark;
	cv::adaptiveThreshold(gray, dark, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, block, 4);
	return dark;
}

// The outline as a convex quadrilateral, or empty.
std::vector<cv::Point> Quad(const std::vector<cv::Point>& outline, double area)
{
	std::vector<cv::Point> hull, quad;
	cv::convexHull(outline, hull);
	const double side = std::sqrt(area);
	for (double eps : {0.1, 0.18, 0.26}) {
		cv::approxPolyDP(hull, quad, eps * side, true);
		if (quad.size() <= 4)
			break;
	}
	if (quad.size() != 4)
		return {};
	const double fill = area / std::max(1.0, cv::contourArea(quad));
	if (fill < 0.75 || fill > 1.3)
		return {};
	double shortest = 1e9, longest = 0;
	for (int i = 0; i < 4; ++i) {
		const double len = cv::norm(quad[size_t(i)] - quad[size_t((i + 1) % 4)]);
		shortest = std::min(shortest, len);
		longest = std::max(longest, len);
	}
	return shortest > 0.3 * longest ? quad : std::vector<cv::Point>();
}

cv::Matx33d SquareOn(const std::vector<cv::Point>& quad, float modules)
{
	const float lo = 3.5f - modules / 2, hi = 3.5f + modules / 2;
	const cv::Point2f src[4] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
	cv::Point2f dst[4];
	for (int i = 0; i < 4; ++i)
		dst[i] = cv::Point2f(quad[size_t(i)]);
	return cv::getPerspectiveTransform(src, dst);
}

// The quad taken as the pattern's outline (7 modules), its light ring's (5) or its centre's (3),
// whichever matches best.
bool Pattern(const cv::Mat& gray, const std::vector<cv::Point>& quad, FinderPattern& out)
{
	bool found = false;
	for (float modules : {7.f, 5.f, 3.f}) {
		const cv::Matx33d square = SquareOn(quad, modules);
		const FinderFit fit = FitFinder(gray, square);
		const float score = float(fit.inner + fit.outer) / 49.f;
		if (fit.light - fit.dark < kMinContrast || !fit.matches() || score <= out.score)
			continue;
		const cv::Point2f corners[4] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}};
		for (int i = 0; i < 4; ++i)
			out.corners[i] = Apply(square, corners[i]);
		out.score = score;
		out.dark = fit.dark;
		out.light = fit.light;
		found = true;
	}
	return found;
}

// Where the gray rises from the pattern's dark edge to the light outside, searched across the side
// at module point p (module coordinates) along the outward normal, as far as the light ring inside
// and the data outside; false when no edge is there (a bar or another dark area touching the
// pattern).
bool EdgePoint(const cv::Mat& gray, const cv::Matx33d& square, cv::Point2f p, cv::Point2f normal, float contrast,
               cv::Point2f& edge)
{
	constexpr int kSteps = 31;
	constexpr float kStep = 0.1f, kFrom = -1.5f;
	std::array<float, kSteps> v;
	for (int i = 0; i < kSteps; ++i)
		v[size_t(i)] = Bilinear(gray, Apply(square, p + normal * (kFrom + kStep * float(i))));
	auto at = [&](int i) { return v[size_t(std::clamp(i, 0, kSteps - 1))]; };
	auto rise = [&](int i) { return at(i + 1) - at(i - 1); };
	int best = 8;
	for (int i = 9; i < kSteps - 8; ++i)
		if (rise(i) > rise(best))
			best = i;
	// Dark on the inside and light on the outside, clear of the edge's blur.
	float inside = 0, outside = 0;
	for (int k = 4; k <= 8; ++k) {
		inside += v[size_t(best - k)] / 5;
		outside += v[size_t(best + k)] / 5;
	}
	if (outside - inside < 0.4f * contrast)
		return false;
	// Where the profile crosses halfway between the two, between samples: the steepest point of a
	// blurred edge, which a peak of the rises finds only to within the rises' plateau.
	const float half = (inside + outside) / 2;
	int i = best - 2;
	while (i < best + 2 && v[size_t(i + 1)] < half)
		++i;
	const float step = v[size_t(i + 1)] - v[size_t(i)];
	const float shift = step > 1e-6f ? std::clamp((half - v[size_t(i)]) / step, 0.f, 1.f) + float(i - best) : 0.f;
	edge = Apply(square, p + normal * (kFrom + kStep * (float(best) + shift)));
	return true;
}

// The outer corners refined to the lines through the pattern's edges, side by side; a side whose
// edge is hidden keeps the line of the square found.
void RefineCorners(const cv::Mat& gray, FinderPattern& pattern)
{
	const cv::Point2f unit[4] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}};
	const cv::Matx33d square = cv::getPerspectiveTransform(unit, pattern.corners);
	const float contrast = pattern.light - pattern.dark;
	cv::Vec3f lines[4];
	for (int s = 0; s < 4; ++s) {
		const cv::Point2f a = unit[s], b = unit[(s + 1) % 4];
		const cv::Point2f along = (b - a) / 7.f;
		const cv::Point2f normal(along.y, -along.x); // outward for the square's turn
		std::vector<cv::Point2f> edges;
		cv::Point2f e;
		for (int k = 0; k < 7; ++k)
			if (EdgePoint(gray, square, a + along * (float(k) + 0.5f), normal, contrast, e))
				edges.push_back(e);
		std::vector<cv::Point2f> through = edges;
		if (edges.size() < 3)
			through = {Apply(square, a), Apply(square, b)};
		cv::Vec4f l;
		cv::fitLine(through, l, cv::DIST_HUBER, 0, 0.01, 0.01);
		lines[s] = cv::Vec3f(l[1], -l[0], l[0] * l[3] - l[1] * l[2]); // a x + b y + c = 0
	}
	for (int s = 0; s < 4; ++s) {
		const cv::Vec3f p = lines[(s + 3) % 4].cross(lines[s]);
		if (std::abs(p[2]) > 1e-6f)
			pattern.corners[s] = cv::Point2f(p[0] / p[2], p[1] / p[2]);
	}
}

void Finish(FinderPattern& p)
{
	// One turn for every pattern: clockwise as the image shows it (y down).
	const cv::Point2f a = p.corners[1] - p.corners[0], b = p.corners[2] - p.corners[1];
	if (a.x * b.y - a.y * b.x < 0)
		std::swap(p.corners[1], p.corners[3]);
	p.centre = (p.corners[0] + p.corners[1] + p.corners[2] + p.corners[3]) / 4.f;
	float sides = 0;
	for (int i = 0; i < 4; ++i)
		sides += float(cv::norm(p.corners[i] - p.corners[(i + 1) % 4]));
	p.moduleSize = sides / 28.f;
}

// The best of the patterns found more than once (its outline, its ring and its centre each give it).
std::vector<FinderPattern> Distinct(std::vector<FinderPattern> found)
{
	std::stable_sort(found.begin(), found.end(),
	                 [](const FinderPattern& a, const FinderPattern& b) { return a.score > b.score; });
	std::vector<FinderPattern> kept;
	for (const FinderPattern& f : found) {
		const bool seen = std::any_of(kept.begin(), kept.end(), [&](const FinderPattern& k) {
			return cv::norm(k.centre - f.centre) < 2.0 * std::max(k.moduleSize, f.moduleSize);
		});
		if (!seen)
			kept.push_back(f);
		if (kept.size() >= kMaxPatterns)
			break;
	}
	return kept;
}

// The patterns whose outlines the dark pixels of an image show.
void AddPatterns(const cv::Mat& gray, const cv::Mat& outlined, std::vector<FinderPattern>& found)
{
	std::vector<std::vector<cv::Point>> outlines;
	cv::findContours(DarkPixels(outlined), outlines, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
	const double maxArea = 0.5 * double(gray.cols) * double(gray.rows);
	for (const std::vector<cv::Point>& outline : outlines) {
		if (outline.size() < 4)
			continue;
		const double area = std::abs(cv::contourArea(outline));
		if (area < kMinArea || area > maxArea)
			continue;
		const std::vector<cv::Point> quad = Quad(outline, area);
		FinderPattern p;
		if (quad.empty() || !Pattern(gray, quad, p))
			continue;
		Finish(p);
		found.push_back(p);
	}
}

} // namespace

FinderFit FitFinder(const cv::Mat& gray, const cv::Matx33d& square)
{
	std::array<float, 49> v;
	float sum[2] = {0, 0};
	int count[2] = {0, 0};
	for (int r = 0; r < 7; ++r)
		for (int c = 0; c < 7; ++c) {
			const float g = Bilinear(gray, Apply(square, cv::Point2f(float(c) + 0.5f, float(r) + 0.5f)));
			const bool isDark = std::max(std::abs(c - 3), std::abs(r - 3)) != 2;
			v[size_t(r * 7 + c)] = g;
			sum[isDark] += g;
			++count[isDark];
		}
	FinderFit fit;
	fit.dark = sum[1] / float(count[1]);
	fit.light = sum[0] / float(count[0]);
	const float threshold = (fit.dark + fit.light) / 2;
	for (int r = 0; r < 7; ++r)
		for (int c = 0; c < 7; ++c) {
			const int ring = std::max(std::abs(c - 3), std::abs(r - 3));
			const bool match = (v[size_t(r * 7 + c)] < threshold) == (ring != 2);
			(ring == 3 ? fit.outer : fit.inner) += match;
		}
	return fit;
}

std::vector<FinderPattern> FindFinderPatterns(const cv::Mat& gray)
{
	if (gray.empty() || gray.type() != CV_8UC1 || gray.cols < 21 || gray.rows < 21)
		return {};
	// The outlines of a lightly smoothed copy, whose noise does not break into specks (on a noisy
	// frame tens of thousands), then once more with lines a pixel or two wide (a grid printed
	// over the code, scratches), which join a pattern's rings to their surroundings, dropped by a
	// median.
	std::vector<FinderPattern> found;
	cv::Mat smooth;
	cv::GaussianBlur(gray, smooth, cv::Size(3, 3), 0);
	AddPatterns(gray, smooth, found);
	cv::medianBlur(gray, smooth, 3);
	AddPatterns(gray, smooth, found);
	std::vector<FinderPattern> kept = Distinct(std::move(found));
	for (FinderPattern& p : kept) {
		RefineCorners(gray, p);
		Finish(p);
	}
	return kept;
}

} // namespace kx::qr
