// SPDX-License-Identifier: Apache-2.0
#include "support/QrCodes.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <stdexcept>

namespace kxtest {

namespace {

// The shortest such text of each version, found once by encoding longer and longer texts.
constexpr int kLengths[4][40] = {
	{1,    18,   33,   54,   79,   107,  135,  155,  193,  231,  272,  322,  368,  426,
     459,  521,  587,  645,  719,  793,  859,  930,  1004, 1092, 1172, 1274, 1368, 1466,
     1529, 1629, 1733, 1841, 1953, 2069, 2189, 2304, 2432, 2564, 2700, 2810},
	{1,   15,  27,  43,  63,  85,  107,  123,  153,  181,  214,  252,  288,  332,  363,  413,  451,  505,  561,  625,
     667, 712, 780, 858, 912, 998, 1060, 1126, 1191, 1265, 1371, 1453, 1539, 1629, 1723, 1810, 1912, 1990, 2100, 2214},
	{1,   12,  21,  33,  47,  61,  75,  87,  109, 131, 152, 178,  204,  242,  259,  293,  323,  365,  395,  443,
     483, 510, 566, 612, 662, 716, 752, 806, 869, 909, 983, 1031, 1113, 1169, 1229, 1284, 1352, 1424, 1500, 1580},
	{1,   8,   15,  25,  35,  45,  59,  65,  85,  99,  120, 138, 156, 178, 195, 221, 251,  281,  311,  339,
     383, 404, 440, 462, 512, 536, 594, 626, 659, 699, 743, 791, 843, 899, 959, 984, 1052, 1094, 1140, 1220}};

int LevelIndex(char level)
{
	switch (level) {
	case 'L': return 0;
	case 'M': return 1;
	case 'Q': return 2;
	case 'H': return 3;
	default: throw std::invalid_argument("no such level");
	}
}

constexpr int kQuiet = 4;  // modules of quiet zone about the code
constexpr int kRaster = 8; // pixels a module of the code drawn before it is photographed
constexpr uint8_t kInk = 40, kPaper = 215, kBehind = 120;

// Where a picture pixel looks at on the code (module coordinates), for the surface.
cv::Point2d Look(const Surface& s, int dimension, cv::Point2d centre, cv::Point2d pixel)
{
	const double t = -s.turnDegrees * CV_PI / 180;
	const cv::Point2d d = (pixel - centre) / s.modulePixels;
	double x = d.x * std::cos(t) - d.y * std::sin(t), y = d.x * std::sin(t) + d.y * std::cos(t);
	const double width = dimension + 2 * kQuiet, camera = 4 * width;
	if (s.cylinderDegrees > 0) {
		const double radius = width / (s.cylinderDegrees * CV_PI / 180);
		if (std::abs(x) >= radius)
			return {-1e4, -1e4};
		const double angle = std::asin(x / radius);
		y *= (camera + radius * (1 - std::cos(angle))) / camera;
		x = radius * angle;
	} else if (s.creaseDegrees > 0 && x > 0) {
		const double f = s.creaseDegrees * CV_PI / 180;
		const double along = camera * x / (camera * std::cos(f) - x * std::sin(f));
		if (along < 0)
			return {-1e4, -1e4};
		y *= (camera + along * std::sin(f)) / camera;
		x = along;
	}
	return {x + dimension / 2.0, y + dimension / 2.0};
}

} // namespace

std::string TextOfVersion(int version, char level)
{
	if (version < 1 || version > 40)
		throw std::invalid_argument("no such version");
	std::string text;
	for (int i = 0; i < kLengths[LevelIndex(level)][version - 1]; ++i)
		text.push_back("abcdefghijklmnopqrstuvwxyz0123456789"[(i * 7 + 3) % 36]);
	return text;
}

cv::Mat QrModules(const std::string& text, char level)
{
	const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
	                                  .setEccLevel(2 * (LevelIndex(level) + 1))
	                                  .setMargin(0)
	                                  .encode(text, 0, 0);
	cv::Mat modules(bits.height(), bits.width(), CV_8U);
	for (int r = 0; r < modules.rows; ++r)
		for (int c = 0; c < modules.cols; ++c)
			modules.at<uint8_t>(r, c) = bits.get(c, r) ? 1 : 0;
	return modules;
}

CodePicture Photograph(const cv::Mat& modules, const Surface& s)
{
	const int n = modules.rows;
	cv::Mat flat(n + 2 * kQuiet, n + 2 * kQuiet, CV_8U, cv::Scalar(kPaper));
	for (int r = 0; r < n; ++r)
		for (int c = 0; c < n; ++c)
			if (modules.at<uint8_t>(r, c))
				flat.at<uint8_t>(r + kQuiet, c + kQuiet) = kInk;
	cv::Mat raster;
	cv::resize(flat, raster, cv::Size(), kRaster, kRaster, cv::INTER_NEAREST);
	cv::GaussianBlur(raster, raster, cv::Size(), 0.5 * kRaster / s.modulePixels);
	const int side = int(std::ceil((n + 2 * kQuiet) * s.modulePixels * 1.5));
	const cv::Point2d centre(side / 2.0, side / 2.0);
	cv::Mat mapX(side, side, CV_32F), mapY(side, side, CV_32F);
	for (int v = 0; v < side; ++v)
		for (int u = 0; u < side; ++u) {
			const cv::Point2d m = Look(s, n, centre, cv::Point2d(u, v));
			mapX.at<float>(v, u) = float((m.x + kQuiet) * kRaster - 0.5);
			mapY.at<float>(v, u) = float((m.y + kQuiet) * kRaster - 0.5);
		}
	CodePicture picture;
	cv::remap(raster, picture.image, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(kBehind));
	if (s.blur > 0)
		cv::GaussianBlur(picture.image, picture.image, cv::Size(), s.blur);
	picture.where = [s, n, centre](cv::Point2f module) {
		// The pixel that looks at the module coordinate, by Newton's steps from the flat guess.
		cv::Point2d p = centre + (cv::Point2d(module) - cv::Point2d(n / 2.0, n / 2.0)) * s.modulePixels;
		for (int i = 0; i < 30; ++i) {
			const cv::Point2d e = Look(s, n, centre, p) - cv::Point2d(module);
			const cv::Point2d gx = (Look(s, n, centre, p + cv::Point2d(0.5, 0)) - Look(s, n, centre, p)) / 0.5;
			const cv::Point2d gy = (Look(s, n, centre, p + cv::Point2d(0, 0.5)) - Look(s, n, centre, p)) / 0.5;
			const double det = gx.x * gy.y - gy.x * gx.y;
			if (std::abs(det) < 1e-12)
				break;
			p -= cv::Point2d((gy.y * e.x - gy.x * e.y) / det, (-gx.y * e.x + gx.x * e.y) / det);
		}
		// Pixel centres are at integers, the image's pixel u spans u - 0.5 to u + 0.5.
		return cv::Point2f(p);
	};
	return picture;
}

cv::Mat Mirrored(const cv::Mat& modules)
{
	cv::Mat out;
	cv::flip(modules, out, 1);
	return out;
}

} // namespace kxtest
