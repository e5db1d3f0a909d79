// SPDX-License-Identifier: Apache-2.0
#include "detection/BarAreas.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// A window (up to 2 x 2 cells) shows bars when its gradients share one direction, their sum along
// it cancels (edges of both signs, not one edge or a shadow's border) and they are not noise.
constexpr float kMinCoherence = 0.7f;
constexpr float kMaxNetShare = 0.35f;
constexpr float kMinEdge = 12.f;              // mean |gx| + |gy| per pixel (Sobel, 8-bit levels x 4)
constexpr float kMaxTurn = 0.35f;             // radians between neighbouring windows of one area
const float kMeanCos = std::cos(2.f * 0.14f); // and from the area's mean direction: 8 degrees
constexpr float kMaxEdgeRatio = 2.f;          // between the edge strengths of neighbouring windows
constexpr float kMinAcrossCells = 3.5f;       // a code is wider across its bars than a line or two
constexpr int kCellSide = 8;
// Stretches of one code: nearly one direction, half their height side by side, a gap of a few
// cells or half the bars' height.
constexpr float kMaxJoinTurn = 0.15f;
constexpr float kMinJoinOverlap = 0.5f;
constexpr float kMaxJoinGapCells = 3.f;
constexpr float kMaxJoinGapShare = 0.5f; // of the bars' height
constexpr size_t kMinBlobWindows = 2;
constexpr float kMaxJoinOverlapCells = 2.f; // across the bars
// A stacked code's start and stop columns: apart by up to this many times their height, busy
// windows (of any direction) on most of the way between them.
constexpr float kMaxStackedGapShare = 3.f;
constexpr float kMinBusyShare = 0.8f;

constexpr float kPi = 3.14159265f;

struct Sums
{
	float xx = 0, yy = 0, xy = 0; // the structure tensor
	float sx = 0, sy = 0;         // signed gradients
	float ax = 0, ay = 0;         // their magnitudes
	int n = 0;

	void add(const Sums& o)
	{
		xx += o.xx, yy += o.yy, xy += o.xy, sx += o.sx, sy += o.sy, ax += o.ax, ay += o.ay, n += o.n;
	}
};

struct Grid
{
	int cols = 0, rows = 0;
	int cw = kCellSide, ch = kCellSide; // a strip of an image gets cells as flat as it is
	float cell() const { return float(std::max(cw, ch)); }
	std::vector<Sums> cells;
	std::vector<float> edge; // per window: mean |gx| + |gy| a pixel, whatever their directions
	Sums& at(int r, int c) { return cells[size_t(r) * size_t(cols) + size_t(c)]; }
	const Sums& at(int r, int c) const { return cells[size_t(r) * size_t(cols) + size_t(c)]; }
};

// One row of a cell: the full cells' width written out, so that the compiler unrolls it.
void AddRow(const int16_t* px, const int16_t* py, int width, Sums& s)
{
	int32_t xx = 0, yy = 0, xy = 0, sx = 0, sy = 0, ax = 0, ay = 0;
	auto add = [&](int x) {
		const int32_t dx = px[x], dy = py[x];
		xx += dx * dx, yy += dy * dy, xy += dx * dy;
		sx += dx, sy += dy, ax += std::abs(dx), ay += std::abs(dy);
	};
	if (width == kCellSide)
		for (int x = 0; x < kCellSide; ++x)
			add(x);
	else
		for (int x = 0; x < width; ++x)
			add(x);
	s.xx += float(xx), s.yy += float(yy), s.xy += float(xy), s.sx += float(sx), s.sy += float(sy);
	s.ax += float(ax), s.ay += float(ay), s.n += width;
}

Grid CellSums(const cv::Mat& gray)
{
	Grid g;
	g.cw = std::max(2, std::min(kCellSide, gray.cols / 3)), g.ch = std::max(2, std::min(kCellSide, gray.rows / 3));
	g.cols = gray.cols / g.cw, g.rows = gray.rows / g.ch;
	g.cells.assign(size_t(g.cols) * size_t(g.rows), Sums());
	if (g.cols == 0 || g.rows == 0)
		return g;
	cv::Mat gx, gy;
	cv::Sobel(gray, gx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
	cv::Sobel(gray, gy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
	// A cell's row of pixels in integers (Sobel values of 8-bit pixels and their products stay far
	// inside 32 bits for a row of a cell), then into the cell.
	for (int y = 0; y < g.rows * g.ch; ++y) {
		const int16_t* px = gx.ptr<int16_t>(y);
		const int16_t* py = gy.ptr<int16_t>(y);
		for (int c = 0; c < g.cols; ++c)
			AddRow(px + c * g.cw, py + c * g.cw, g.cw, g.at(y / g.ch, c));
	}
	return g;
}

// The direction across the bars of a window, or NaN when it shows none.
float BarAngle(const Sums& s)
{
	const float energy = s.xx + s.yy;
	if (s.n == 0 || (s.ax + s.ay) < kMinEdge * float(s.n) || energy <= 0.f)
		return NAN;
	const float d = s.xx - s.yy;
	if (std::sqrt(d * d + 4.f * s.xy * s.xy) < kMinCoherence * energy)
		return NAN;
	const float angle = 0.5f * std::atan2(2.f * s.xy, d);
	const float c = std::cos(angle), n = std::sin(angle);
	const float net = std::fabs(s.sx * c + s.sy * n), along = s.ax * std::fabs(c) + s.ay * std::fabs(n);
	return net <= kMaxNetShare * along ? angle : NAN;
}

// Per window of 2 x 2 cells (at the last row and column, what is left), its bar direction.
std::vector<float> WindowAngles(Grid& g)
{
	std::vector<float> angles(g.cells.size(), NAN);
	g.edge.assign(g.cells.size(), 0.f);
	for (int r = 0; r < g.rows; ++r)
		for (int c = 0; c < g.cols; ++c) {
			Sums s = g.at(r, c);
			if (c + 1 < g.cols)
				s.add(g.at(r, c + 1));
			if (r + 1 < g.rows) {
				s.add(g.at(r + 1, c));
				if (c + 1 < g.cols)
					s.add(g.at(r + 1, c + 1));
			}
			angles[size_t(r) * size_t(g.cols) + size_t(c)] = BarAngle(s);
			g.edge[size_t(r) * size_t(g.cols) + size_t(c)] = s.n > 0 ? (s.ax + s.ay) / float(s.n) : 0.f;
		}
	return angles;
}

float Turn(float a, float b)
{
	const float d = std::fabs(a - b);
	return std::min(d, kPi - d);
}

// Windows joined by neighbours of nearly the same direction: one stretch of bars.
struct Blob
{
	std::vector<cv::Point2f> centres; // of its windows, in the analysed image
	float c2 = 0, s2 = 0;             // the sum of its doubled directions
	float angle = 0;                  // their mean, and the upright bounds of the centres
	cv::Point2f low{1e30f, 1e30f}, high{-1e30f, -1e30f};

	void settle()
	{
		angle = 0.5f * std::atan2(s2, c2);
		for (const cv::Point2f& p : centres)
			low = cv::Point2f(std::min(low.x, p.x), std::min(low.y, p.y)),
			high = cv::Point2f(std::max(high.x, p.x), std::max(high.y, p.y));
	}
};

struct Extent
{
	float u0 = 1e30f, u1 = -1e30f, v0 = 1e30f, v1 = -1e30f; // across and along the bars
};

Extent ExtentOf(const Blob& b, float angle, float margin)
{
	const cv::Point2f across(std::cos(angle), std::sin(angle)), along(-across.y, across.x);
	Extent e;
	for (const cv::Point2f& p : b.centres) {
		const float u = p.dot(across), v = p.dot(along);
		e.u0 = std::min(e.u0, u - margin), e.u1 = std::max(e.u1, u + margin);
		e.v0 = std::min(e.v0, v - margin), e.v1 = std::max(e.v1, v + margin);
	}
	return e;
}

cv::Point2f CentreOf(const Grid& g, int i)
{
	return cv::Point2f((float(i % g.cols) + 1.f) * float(g.cw), (float(i / g.cols) + 1.f) * float(g.ch));
}

// Whether a window's direction stays near the blob's mean so far: neighbours that turn a little
// each would lead a code's area into stripes beside it a few degrees off.
bool AlongMean(const Blob& blob, float angle)
{
	const float norm = std::hypot(blob.c2, blob.s2);
	return norm <= 0.f || std::cos(2.f * angle) * blob.c2 + std::sin(2.f * angle) * blob.s2 >= kMeanCos * norm;
}

// Whether two neighbouring windows' edges are of a strength: a code's sharp bars, not the
// softer texture beside it.
bool Alike(float a, float b)
{
	return std::max(a, b) <= kMaxEdgeRatio * std::min(a, b);
}

// The windows joined to `seed` by neighbours of nearly the same direction; each is taken once.
Blob Component(const Grid& g, std::vector<float>& angles, int seed)
{
	std::vector<int> members{seed};
	std::vector<float> kept{angles[size_t(seed)]};
	angles[size_t(seed)] = NAN;
	Blob blob;
	for (size_t k = 0; k < members.size(); ++k) {
		const int r = members[k] / g.cols, c = members[k] % g.cols;
		blob.centres.push_back(CentreOf(g, members[k]));
		blob.c2 += std::cos(2.f * kept[k]), blob.s2 += std::sin(2.f * kept[k]);
		for (int dr = -1; dr <= 1; ++dr)
			for (int dc = -1; dc <= 1; ++dc) {
				const int rr = r + dr, cc = c + dc;
				if (rr < 0 || cc < 0 || rr >= g.rows || cc >= g.cols)
					continue;
				const int i = rr * g.cols + cc;
				const float a = angles[size_t(i)];
				if (std::isnan(a) || Turn(a, kept[k]) > kMaxTurn || !AlongMean(blob, a)
				    || !Alike(g.edge[size_t(i)], g.edge[size_t(members[k])]))
					continue;
				members.push_back(i);
				kept.push_back(a);
				angles[size_t(i)] = NAN;
			}
	}
	blob.settle();
	return blob;
}

// Whether the windows on the way between two blobs' centres are busy: a stacked code's rows
// between its start and stop columns, not the paper between two codes.
bool BusyBetween(const Grid& g, const Blob& a, const Blob& b)
{
	cv::Point2f ca(0, 0), cb(0, 0);
	for (const cv::Point2f& p : a.centres)
		ca += p;
	for (const cv::Point2f& p : b.centres)
		cb += p;
	ca *= 1.f / float(a.centres.size()), cb *= 1.f / float(b.centres.size());
	const int steps = std::max(1, int(cv::norm(cb - ca) / double(g.cell())));
	int busy = 0;
	for (int k = 0; k <= steps; ++k) {
		const cv::Point2f p = ca + (cb - ca) * (float(k) / float(steps));
		const int c = std::min(g.cols - 1, std::max(0, int(p.x / float(g.cw)) - 1));
		const int r = std::min(g.rows - 1, std::max(0, int(p.y / float(g.ch)) - 1));
		busy += g.edge[size_t(r) * size_t(g.cols) + size_t(c)] >= kMinEdge;
	}
	return float(busy) >= kMinBusyShare * float(steps + 1);
}

// Wide bars and spaces, and a stacked code's rows, break one code into stretches side by side:
// two of one direction that overlap along the bars and nearly touch across them are one.
bool Joins(const Grid& g, const Blob& a, const Blob& b)
{
	const float cell = g.cell();
	if (Turn(a.angle, b.angle) > kMaxJoinTurn)
		return false;
	// Upright bounds farther apart than any join allows need no turned extents.
	const float span = float(std::max(cv::norm(a.high - a.low), cv::norm(b.high - b.low)));
	const float reach = std::max(kMaxJoinGapCells * cell, kMaxStackedGapShare * span) + 2.f * cell;
	if (b.low.x - a.high.x > reach || a.low.x - b.high.x > reach || b.low.y - a.high.y > reach
	    || a.low.y - b.high.y > reach)
		return false;
	const Extent ea = ExtentOf(a, a.angle, cell), eb = ExtentOf(b, a.angle, cell);
	const float overlap = std::min(ea.v1, eb.v1) - std::max(ea.v0, eb.v0);
	const float gap = std::max(eb.u0 - ea.u1, ea.u0 - eb.u1);
	const float along = std::min(ea.v1 - ea.v0, eb.v1 - eb.v0);
	// Side by side, not one over the other: a code inside bar-like texture stays apart from it.
	if (overlap < kMinJoinOverlap * along || gap < -kMaxJoinOverlapCells * cell)
		return false;
	return gap <= std::max(kMaxJoinGapCells * cell, kMaxJoinGapShare * along)
	       || (gap <= kMaxStackedGapShare * along && BusyBetween(g, a, b));
}

// Joins into each blob, the largest first, every later one it joins; lone windows are noise.
std::vector<Blob> JoinBlobs(std::vector<Blob> blobs, const Grid& g)
{
	blobs.erase(
		std::remove_if(blobs.begin(), blobs.end(), [](const Blob& b) { return b.centres.size() < kMinBlobWindows; }),
		blobs.end());
	std::stable_sort(blobs.begin(), blobs.end(),
	                 [](const Blob& a, const Blob& b) { return a.centres.size() > b.centres.size(); });
	std::vector<bool> taken(blobs.size(), false);
	std::vector<Blob> joined;
	for (size_t i = 0; i < blobs.size(); ++i) {
		if (taken[i])
			continue;
		Blob b = blobs[i];
		for (bool grew = true; grew;) {
			grew = false;
			for (size_t j = i + 1; j < blobs.size(); ++j) {
				if (taken[j] || !Joins(g, b, blobs[j]))
					continue;
				b.centres.insert(b.centres.end(), blobs[j].centres.begin(), blobs[j].centres.end());
				b.c2 += blobs[j].c2, b.s2 += blobs[j].s2;
				b.settle();
				taken[j] = grew = true;
			}
		}
		joined.push_back(std::move(b));
	}
	return joined;
}

// The box of a blob, turned to its mean direction, in the image's pixels; false when it is too
// narrow across the bars to be a code.
bool AreaOf(const Blob& b, float cell, float scale, BarArea& out)
{
	const float angle = b.angle;
	const Extent e = ExtentOf(b, angle, cell);
	if (e.u1 - e.u0 < kMinAcrossCells * cell)
		return false;
	const cv::Point2f across(std::cos(angle), std::sin(angle)), along(-across.y, across.x);
	const cv::Point2f centre = across * (0.5f * (e.u0 + e.u1)) + along * (0.5f * (e.v0 + e.v1));
	out.box =
		cv::RotatedRect(centre / scale, cv::Size2f((e.u1 - e.u0) / scale, (e.v1 - e.v0) / scale), angle * 180.f / kPi);
	out.cells = int(b.centres.size());
	return true;
}

} // namespace

std::vector<BarArea> FindBarAreas(const cv::Mat& gray, int maxAreas)
{
	std::vector<BarArea> areas;
	if (gray.empty() || gray.type() != CV_8UC1 || maxAreas <= 0)
		return areas;
	const float scale = std::min(1.f, float(kBarAnalysisSide) / float(std::max(gray.cols, gray.rows)));
	cv::Mat small = gray;
	if (scale < 1.f)
		cv::resize(gray, small,
		           cv::Size(std::max(1, int(float(gray.cols) * scale)), std::max(1, int(float(gray.rows) * scale))), 0,
		           0, cv::INTER_AREA);
	Grid g = CellSums(small);
	std::vector<float> angles = WindowAngles(g);
	std::vector<Blob> blobs;
	for (size_t i = 0; i < angles.size(); ++i)
		if (!std::isnan(angles[i]))
			blobs.push_back(Component(g, angles, int(i)));
	const float k = float(small.cols) / float(gray.cols);
	for (const Blob& b : JoinBlobs(std::move(blobs), g)) {
		BarArea area;
		if (AreaOf(b, g.cell(), k, area))
			areas.push_back(area);
	}
	std::stable_sort(areas.begin(), areas.end(), [](const BarArea& a, const BarArea& b) { return a.cells > b.cells; });
	if (int(areas.size()) > maxAreas)
		areas.resize(size_t(maxAreas));
	return areas;
}

} // namespace kx
