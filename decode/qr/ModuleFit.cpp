// SPDX-License-Identifier: Apache-2.0
#include "decode/qr/ModuleFit.h"

#include "decode/qr/Bilinear.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kx::qr {

namespace {

constexpr int kHalfWindow = 2;    // modules each side of a window's centre
constexpr float kReach = 0.45f;   // modules a window may move: less than half, so never onto the next module
constexpr float kMinGain = 1.03f; // how much more clearly the modules must show for a move

// How clearly the window's modules show, shifted by s (module units): their grays' spread about
// their mean.
float Clarity(const cv::Mat& gray, const std::vector<cv::Point2f>& centres, cv::Point2f ex, cv::Point2f ey,
              cv::Point2f s, std::vector<float>& v)
{
	const cv::Point2f shift = ex * s.x + ey * s.y;
	float mean = 0;
	for (size_t i = 0; i < centres.size(); ++i) {
		v[i] = Bilinear(gray, centres[i] + shift);
		mean += v[i];
	}
	mean /= float(centres.size());
	float spread = 0;
	for (float g : v)
		spread += std::abs(g - mean);
	return spread;
}

// The shift of the window about module (x, y) that shows its modules best, in image pixels; none
// when no shift shows them clearly better.
bool WindowShift(const cv::Mat& gray, const GridModel& model, int dimension, cv::Point2f at, cv::Point2f& shift)
{
	std::vector<cv::Point2f> centres;
	for (int dy = -kHalfWindow; dy <= kHalfWindow; ++dy)
		for (int dx = -kHalfWindow; dx <= kHalfWindow; ++dx) {
			const int c = int(std::floor(at.x)) + dx, r = int(std::floor(at.y)) + dy;
			if (c >= 0 && r >= 0 && c < dimension && r < dimension)
				centres.push_back(model.map(cv::Point2f(float(c) + 0.5f, float(r) + 0.5f)));
		}
	if (centres.size() < 9)
		return false;
	const cv::Point2f o = model.map(at);
	const cv::Point2f ex = model.map(at + cv::Point2f(1, 0)) - o, ey = model.map(at + cv::Point2f(0, 1)) - o;
	std::vector<float> v(centres.size());
	const float still = Clarity(gray, centres, ex, ey, {0, 0}, v);
	cv::Point2f best(0, 0);
	float clearest = still;
	// Coarse to fine: a square of shifts about the best so far, each finer than the last.
	for (const float step : {kReach / 2, kReach / 6, kReach / 18}) {
		const cv::Point2f from = best;
		const int n = step == kReach / 2 ? 2 : 1;
		for (int j = -n; j <= n; ++j)
			for (int i = -n; i <= n; ++i) {
				const cv::Point2f s = from + cv::Point2f(float(i), float(j)) * step;
				if (std::abs(s.x) > kReach + 1e-4f || std::abs(s.y) > kReach + 1e-4f)
					continue;
				const float c = Clarity(gray, centres, ex, ey, s, v);
				if (c > clearest) {
					clearest = c;
					best = s;
				}
			}
	}
	if (!(clearest > kMinGain * still))
		return false;
	shift = ex * best.x + ey * best.y;
	return true;
}

// A window that said nothing takes the mean shift of its neighbours that did.
void FillSilent(cv::Mat& offsets, const cv::Mat& found)
{
	const cv::Mat measured = offsets.clone();
	for (int j = 0; j < offsets.rows; ++j)
		for (int i = 0; i < offsets.cols; ++i) {
			if (found.at<uint8_t>(j, i))
				continue;
			cv::Vec2f sum(0, 0);
			int count = 0;
			for (int v = std::max(j - 1, 0); v <= std::min(j + 1, offsets.rows - 1); ++v)
				for (int u = std::max(i - 1, 0); u <= std::min(i + 1, offsets.cols - 1); ++u)
					if (found.at<uint8_t>(v, u)) {
						sum += measured.at<cv::Vec2f>(v, u);
						++count;
					}
			if (count > 0)
				offsets.at<cv::Vec2f>(j, i) = sum / float(count);
		}
}

} // namespace

void FitToModules(const cv::Mat& gray, int dimension, GridModel& model)
{
	const float step = float(std::max(3, int(std::lround(dimension / 20.0))));
	const int n = int(std::ceil(float(dimension) / step)) + 1;
	cv::Mat offsets(n, n, CV_32FC2, cv::Scalar(0, 0)), found(n, n, CV_8U, cv::Scalar(0));
	for (int j = 0; j < n; ++j)
		for (int i = 0; i < n; ++i) {
			// A window wholly inside the code: at its edge the quiet zone's light would pull the
			// grid outward.
			const float lo = float(kHalfWindow) + 0.5f, hi = float(dimension - kHalfWindow) - 0.5f;
			const cv::Point2f at(std::clamp(float(i) * step, lo, hi), std::clamp(float(j) * step, lo, hi));
			cv::Point2f s;
			if (WindowShift(gray, model, dimension, at, s)) {
				offsets.at<cv::Vec2f>(j, i) = cv::Vec2f(s.x, s.y);
				found.at<uint8_t>(j, i) = 1;
			}
		}
	FillSilent(offsets, found);
	// One window's odd shift is outvoted by its neighbours'.
	std::vector<cv::Mat> parts;
	cv::split(offsets, parts);
	for (cv::Mat& p : parts)
		cv::medianBlur(p, p, 3);
	cv::merge(parts, offsets);
	model.correct(offsets, step);
}

} // namespace kx::qr
