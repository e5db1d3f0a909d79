// SPDX-License-Identifier: Apache-2.0
#include "decode/qr/AlignmentPatterns.h"

#include "decode/qr/Bilinear.h"
#include "decode/qr/QrVersion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kx::qr {

namespace {

constexpr float kReach = 1.5f;           // modules the search reaches from the guess
constexpr float kReachPerModule = 0.04f; // and further per module from the nearest point found
constexpr int kMinMatches = 20;          // of the 25 modules
constexpr float kMinContrast = 0.3f;     // of the finder patterns' contrast

struct Fit
{
	float contrast = -1e9f;
	int matches = 0;
	cv::Point2f centre;
};

// The pattern's fit with its centre at c and module steps ex, ey in the image.
Fit FitAt(const cv::Mat& gray, cv::Point2f c, cv::Point2f ex, cv::Point2f ey)
{
	std::array<float, 25> v;
	float sum[2] = {0, 0};
	for (int dy = -2; dy <= 2; ++dy)
		for (int dx = -2; dx <= 2; ++dx) {
			const float g = Bilinear(gray, c + ex * float(dx) + ey * float(dy));
			const bool dark = std::max(std::abs(dx), std::abs(dy)) != 1;
			v[size_t((dy + 2) * 5 + dx + 2)] = g;
			sum[dark] += g;
		}
	Fit fit;
	const float dark = sum[1] / 17.f, light = sum[0] / 8.f;
	fit.contrast = light - dark;
	fit.centre = c;
	const float threshold = (dark + light) / 2;
	for (int dy = -2; dy <= 2; ++dy)
		for (int dx = -2; dx <= 2; ++dx) {
			const bool dark = std::max(std::abs(dx), std::abs(dy)) != 1;
			fit.matches += (v[size_t((dy + 2) * 5 + dx + 2)] < threshold) == dark;
		}
	return fit;
}

// The best fit on a square of offsets (module units) about the guess. A sharp pattern fits as well
// over a plateau of offsets: the centre is the middle of those that fit nearly as well as the best.
Fit Search(const cv::Mat& gray, cv::Point2f guess, cv::Point2f ex, cv::Point2f ey, float reach, float step)
{
	const int n = int(std::lround(reach / step));
	std::vector<Fit> fits;
	Fit best;
	for (int j = -n; j <= n; ++j)
		for (int i = -n; i <= n; ++i) {
			fits.push_back(FitAt(gray, guess + ex * (float(i) * step) + ey * (float(j) * step), ex, ey));
			if (fits.back().contrast > best.contrast)
				best = fits.back();
		}
	cv::Point2f sum(0, 0);
	int count = 0;
	for (const Fit& f : fits)
		if (f.contrast >= 0.95f * best.contrast && cv::norm(f.centre - best.centre) <= cv::norm(ex + ey)) {
			sum += f.centre;
			++count;
		}
	best.centre = sum / float(std::max(count, 1));
	return best;
}

// How far a module coordinate lies from the nearest point of the model, in modules.
float Nearest(const GridModel& model, cv::Point2f m)
{
	float nearest = 1e9f;
	for (const cv::Point2f& p : model.modules())
		nearest = std::min(nearest, float(cv::norm(p - m)));
	return nearest;
}

} // namespace

int AddAlignmentPatterns(const cv::Mat& gray, int version, float contrast, GridModel& model)
{
	const std::vector<int> centres = AlignmentCentres(version);
	const int last = Dimension(version) - 7;
	std::vector<cv::Point2f> left;
	for (int y : centres)
		for (int x : centres)
			if (!((x == 6 && y == 6) || (x == 6 && y == last) || (x == last && y == 6)))
				left.emplace_back(float(x) + 0.5f, float(y) + 0.5f);
	int found = 0;
	bool fitted = false;
	while (!left.empty()) {
		// The pattern nearest to the points found so far, so that each guess leans on close points
		// and the grid grows outward round a crease or a curve.
		size_t next = 0;
		float nearest = 1e9f;
		for (size_t i = 0; i < left.size(); ++i)
			if (const float d = Nearest(model, left[i]); d < nearest) {
				nearest = d;
				next = i;
			}
		const cv::Point2f m = left[next];
		left.erase(left.begin() + std::ptrdiff_t(next));
		if (!fitted && !model.fit(true))
			return found;
		fitted = true;
		const cv::Point2f guess = model.map(m);
		const cv::Point2f ex = model.map(m + cv::Point2f(1, 0)) - guess, ey = model.map(m + cv::Point2f(0, 1)) - guess;
		// The farther the nearest point, the less sure the guess.
		const float reach = kReach + kReachPerModule * nearest;
		const Fit coarse = Search(gray, guess, ex, ey, reach, 0.5f);
		const Fit fine = Search(gray, coarse.centre, ex, ey, 0.5f, 0.125f);
		if (fine.matches < kMinMatches || fine.contrast < kMinContrast * contrast)
			continue;
		model.add(m, fine.centre);
		fitted = false;
		++found;
	}
	return found;
}

} // namespace kx::qr
