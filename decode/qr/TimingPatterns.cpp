// SPDX-License-Identifier: Apache-2.0
#include "decode/qr/TimingPatterns.h"

#include "decode/qr/Bilinear.h"
#include "decode/qr/QrVersion.h"

#include <array>
#include <cstdlib>

namespace kx::qr {

namespace {

constexpr int kSteps = 21;        // samples across a search, a tenth of a module apart
constexpr int kEdgesPerPoint = 3; // the model takes every third edge found
constexpr float kMinRise = 0.3f;  // of the finder patterns' contrast, over two fifths of a module

struct Edge
{
	bool found = false;
	float shift = 0; // modules along the line from the guess
};

// The edge nearest the guess at which the gray along the line (step: a module) rises or falls.
// Within a module either way there is one edge of each kind.
Edge FindEdge(const cv::Mat& gray, cv::Point2f guess, cv::Point2f step, bool rising, float contrast)
{
	std::array<float, kSteps> v;
	for (int i = 0; i < kSteps; ++i)
		v[size_t(i)] = Bilinear(gray, guess + step * (float(i - kSteps / 2) * 0.1f));
	Edge best;
	float strongest = kMinRise * contrast;
	for (int i = 2; i + 2 < kSteps; ++i) {
		const float rise = (v[size_t(i + 2)] - v[size_t(i - 2)]) * (rising ? 1.f : -1.f);
		const float weighed = rise * (1.f - 0.03f * float(std::abs(i - kSteps / 2)));
		if (weighed > strongest) {
			strongest = weighed;
			best.found = true;
			best.shift = float(i - kSteps / 2) * 0.1f;
		}
	}
	return best;
}

// The edges of one timing pattern from boundary first to boundary last (module coordinates along
// it, either way), each looked for shifted as the one before was found. Boundary b lies between
// modules b - 1 and b, and the gray rises across it when b is odd (the timing modules at even
// indices are dark).
int Trace(const cv::Mat& gray, GridModel& model, bool column, int first, int last, float contrast)
{
	const int way = last >= first ? 1 : -1;
	const cv::Point2f unit = column ? cv::Point2f(0, 1) : cv::Point2f(1, 0);
	int found = 0;
	float carried = 0;
	for (int b = first; b != last + way; b += way) {
		const cv::Point2f m = column ? cv::Point2f(6.5f, float(b)) : cv::Point2f(float(b), 6.5f);
		const cv::Point2f at = model.map(m), step = model.map(m + unit) - at;
		const cv::Point2f guess = at + step * carried;
		const Edge e = FindEdge(gray, guess, step, b % 2 == 1, contrast);
		if (!e.found)
			continue;
		carried += e.shift;
		if (++found % kEdgesPerPoint == 0)
			model.add(m, guess + step * e.shift);
	}
	return found;
}

} // namespace

int AddTimingPoints(const cv::Mat& gray, int version, float contrast, GridModel& model)
{
	// From each finder pattern to the middle, so that each half starts where the grid is known.
	const int d = Dimension(version), middle = d / 2;
	int found = 0;
	for (bool column : {false, true}) {
		found += Trace(gray, model, column, 8, middle, contrast);
		found += Trace(gray, model, column, d - 8, middle + 1, contrast);
	}
	return found;
}

} // namespace kx::qr
