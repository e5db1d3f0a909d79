// SPDX-License-Identifier: Apache-2.0
#include "bench/kxsim/Surface.h"

#include "bench/kxsim/Random.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace kxsim {

namespace {

// Builds the lit plane a segment's camera looks at, as a large background texture and a label
// texture carrying the QR code. BuildSurface draws one lighting gradient and gives it to both, so
// the label and its surroundings brighten and darken together. The same Random then feeds the
// background's noise and clutter, so an added draw shifts the values of those after it. Both
// textures map their centre to the plane's origin, and light is multiplied in before the pyramids
// are made, so each coarser level averages lit values.
constexpr double kPaper = 0.85;      // white paper, linear reflectance
constexpr double kInk = 0.04;        // printed black
constexpr int kTexelsPerModule = 24; // finer than any frame of the scenes sees a module
constexpr int kQuietModules = 4;
constexpr double kSurfaceMetres[2] = {2.4, 1.6};
constexpr double kSurfaceTexel = 0.001; // metres
constexpr int kLevels = 6;

// zxing-cpp's writer takes levels 0 to 8; 3 and 4 give QR's M.
constexpr int kEccM = 4;

// A linear gradient that is 1 at the plane's origin, held to 0.5 to 1.3. With gx 0.5 and gy 0, x =
// 1.2 gives 1.6, cut to 1.3, and x = -1.2 gives 0.4, raised to 0.5.
struct Lighting
{
	double gx, gy; // change per metre
	double at(double x, double y) const { return std::clamp(1.0 + gx * x + gy * y, 0.5, 1.3); }
};

// Draws one random value per cell and enlarges the grid to the full size: a 2400 by 1600 texture
// with cell 400 starts as 6 by 4 values. Cubic interpolation can overshoot -1 to 1, so callers
// must clamp.
cv::Mat SmoothNoise(Random& r, cv::Size size, int cell)
{
	cv::Mat small(std::max(2, size.height / cell), std::max(2, size.width / cell), CV_32F);
	for (int y = 0; y < small.rows; ++y)
		for (int x = 0; x < small.cols; ++x)
			small.at<float>(y, x) = static_cast<float>(r.uniform(-1, 1));
	cv::Mat out;
	cv::resize(small, out, size, 0, 0, cv::INTER_CUBIC);
	return out;
}

// Level 0 shares its pixels with base, so base must be finished before this call. Halving stops at
// kLevels or once a side is 16 texels or less.
std::vector<cv::Mat> Pyramid(const cv::Mat& base)
{
	std::vector<cv::Mat> levels{base};
	while (static_cast<int>(levels.size()) < kLevels && levels.back().cols > 16 && levels.back().rows > 16) {
		cv::Mat next;
		cv::pyrDown(levels.back(), next);
		levels.push_back(next);
	}
	return levels;
}

// Blocks of printed lines (dark "words") and a few pictures, away from the code's label.
void DrawClutter(Random& r, cv::Mat& tex, double keepClear)
{
	const cv::Point2d centre((tex.cols - 1) / 2.0, (tex.rows - 1) / 2.0);
	const double clear = keepClear / kSurfaceTexel;
	for (int block = 0; block < 40; ++block) {
		const cv::Point2d at(r.uniform(0, tex.cols), r.uniform(0, tex.rows));
		const double w = r.uniform(40, 220), h = r.uniform(30, 160);
		// The block's centre is compared with the clear half-width plus half the block, so a block
		// that touches the clear square on both axes is dropped. It is not drawn again elsewhere,
		// so fewer than 40 may appear.
		if (std::abs(at.x + w / 2 - centre.x) < clear + w / 2 && std::abs(at.y + h / 2 - centre.y) < clear + h / 2)
			continue;
		if (r.below(4) == 0) {
			cv::rectangle(tex, cv::Rect2d(at.x, at.y, w, h), cv::Scalar(r.uniform(0.05, 0.8)), cv::FILLED);
			continue;
		}
		const double line = r.uniform(3, 7), ink = r.uniform(0.04, 0.2);
		// Ink fills 0.7 of a line's height and lines repeat every 1.8: a height of 5 gives strokes
		// of 3.5 texels every 9. The last word is cut at the block's edge.
		for (double y = at.y; y + line < at.y + h; y += line * 1.8)
			for (double x = at.x; x < at.x + w;) {
				const double word = r.uniform(4, 22);
				cv::rectangle(tex, cv::Rect2d(x, y, std::min(word, at.x + w - x), line * 0.7), cv::Scalar(ink),
				              cv::FILLED);
				x += word + line * 0.6;
			}
	}
}

Texture Background(Random& r, const Lighting& light, double keepClear)
{
	const cv::Size size(static_cast<int>(kSurfaceMetres[0] / kSurfaceTexel),
	                    static_cast<int>(kSurfaceMetres[1] / kSurfaceTexel));
	const double base = r.uniform(0.2, 0.6), swing = r.uniform(0.05, 0.15);
	cv::Mat tex = SmoothNoise(r, size, 400) * (swing * 0.6) + SmoothNoise(r, size, 60) * (swing * 0.3)
	              + SmoothNoise(r, size, 8) * (swing * 0.1);
	tex += base;
	DrawClutter(r, tex, keepClear);
	Texture t;
	t.toPlane = cv::Matx33d(kSurfaceTexel, 0, -(size.width - 1) / 2.0 * kSurfaceTexel, 0, kSurfaceTexel,
	                        -(size.height - 1) / 2.0 * kSurfaceTexel, 0, 0, 1);
	for (int y = 0; y < tex.rows; ++y) {
		float* row = tex.ptr<float>(y);
		for (int x = 0; x < tex.cols; ++x) {
			const cv::Vec3d p = t.toPlane * cv::Vec3d(x, y, 1);
			// Clamped before lighting, so noise overshoot cannot leave the reflectance range; the
			// lit value can still reach 0.9 * 1.3 = 1.17.
			row[x] = static_cast<float>(std::clamp(row[x], 0.02f, 0.9f) * light.at(p[0], p[1]));
		}
	}
	t.levels = Pyramid(tex);
	return t;
}

// No margin, so the matrix's width is the module count itself; Label adds the quiet zone. Throws
// for text that does not fit a QR code: ModulesOf turns that into 0, BuildSurface lets it pass to
// its caller.
ZXing::BitMatrix Encode(const std::string& text)
{
	return ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(0).setEccLevel(kEccM).encode(text, 0, 0);
}

// The label: the symbol with its quiet zone, turned by the segment's angle about the plane's origin.
Texture Label(const Segment& s, const ZXing::BitMatrix& bits, const Lighting& light, double& metresPerTexel)
{
	const int n = bits.width(), side = (n + 2 * kQuietModules) * kTexelsPerModule;
	// sideCm measures the symbol without its quiet zone. With 21 modules and 10 cm, a texel is 0.1
	// / 504, about 0.0002 m, and the texture is 29 * 24 = 696 texels a side.
	metresPerTexel = s.sideCm / 100.0 / (n * kTexelsPerModule);
	const double a = s.turnDeg * CV_PI / 180.0, c = std::cos(a) * metresPerTexel, sn = std::sin(a) * metresPerTexel;
	const double o = (side - 1) / 2.0;
	Texture t;
	// Rotation and scale, with the translation chosen so that the centre texel (o, o) lands on the
	// origin.
	t.toPlane = cv::Matx33d(c, -sn, -(c - sn) * o, sn, c, -(sn + c) * o, 0, 0, 1);
	cv::Mat tex(side, side, CV_32FC2);
	for (int y = 0; y < side; ++y)
		for (int x = 0; x < side; ++x) {
			// Texels 0 to 95 give -4 to -1, the quiet zone, and 96 is the first of module 0. The
			// range test must come before bits.get.
			const int mx = x / kTexelsPerModule - kQuietModules, my = y / kTexelsPerModule - kQuietModules;
			const bool dark = mx >= 0 && my >= 0 && mx < n && my < n && bits.get(mx, my);
			const cv::Vec3d p = t.toPlane * cv::Vec3d(x, y, 1);
			tex.at<cv::Vec2f>(y, x) =
				cv::Vec2f(static_cast<float>((dark ? kInk : kPaper) * light.at(p[0], p[1])), 1.0f);
		}
	t.levels = Pyramid(tex);
	return t;
}

} // namespace

cv::Matx33d Texture::levelToPlane(int level) const
{
	// pyrDown centres output texel i on input texel 2i, so a pure scale is enough with no
	// half-texel shift: texel 5 of level 3 is texel 40 of level 0.
	const double k = std::ldexp(1.0, level);
	return toPlane * cv::Matx33d(k, 0, 0, 0, k, 0, 0, 0, 1);
}

int ModulesOf(const std::string& text)
{
	try {
		return Encode(text).width();
	} catch (const std::exception&) {
		return 0;
	}
}

std::array<cv::Point2d, 4> SymbolCorners(const Segment& segment)
{
	// Centimetres to half a side in metres. The turn must match Label's, or the corners leave the
	// drawn symbol: 10 cm at 0 degrees puts the first corner at (-0.05, -0.05), at 90 degrees at
	// (0.05, -0.05).
	const double half = segment.sideCm / 200.0, a = segment.turnDeg * CV_PI / 180.0;
	const cv::Point2d u(std::cos(a), std::sin(a)), v(-std::sin(a), std::cos(a));
	return {-half * u - half * v, half * u - half * v, half * u + half * v, -half * u + half * v};
}

Surface BuildSurface(const Segment& segment)
{
	Random r(SubSeed(segment.seed, 2));
	const Lighting light{r.uniform(-0.5, 0.5), r.uniform(-0.5, 0.5)};
	const ZXing::BitMatrix bits = Encode(segment.text);
	Surface s;
	s.modules = bits.width();
	double texel = 0;
	s.label = Label(segment, bits, light, texel);
	const double labelHalf = segment.sideCm / 200.0 * (s.modules + 2.0 * kQuietModules) / s.modules;
	// A turned square reaches at most 1.42 times its half side along an axis, so 1.5 keeps clutter
	// off the label at any angle.
	s.background = Background(r, light, labelHalf * 1.5);
	return s;
}

} // namespace kxsim
