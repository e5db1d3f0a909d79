// SPDX-License-Identifier: Apache-2.0
// Our own locator and grid sampler: codes of every version on curved and creased surfaces, with
// a finder pattern damaged, mirrored; how far its grid lies from the known module centres; and no
// text where there is no code.
#include "decode/qr/CodeGrid.h"
#include "decode/qr/FinderPatterns.h"
#include "decode/qr/FinderTriples.h"
#include "decode/qr/ModuleFit.h"
#include "decode/qr/QrGridRead.h"
#include "decode/qr/QrVersion.h"

#include "support/QrCodes.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <random>
#include <string>

using namespace kx::qr;

namespace {

std::string Read(const cv::Mat& picture, kx::DecodedText* found = nullptr)
{
	kx::DecodedText text;
	if (!ReadQrGrid(picture, text))
		return "";
	if (found)
		*found = text;
	return text.text;
}

kxtest::Surface Curved(double degrees, double turn)
{
	kxtest::Surface s;
	s.cylinderDegrees = degrees;
	s.turnDegrees = turn;
	return s;
}

kxtest::Surface Creased(double degrees, double turn)
{
	kxtest::Surface s;
	s.creaseDegrees = degrees;
	s.turnDegrees = turn;
	return s;
}

} // namespace

// Every version, odd ones round a cylinder (the code spanning 45 to 65 degrees of it), even ones
// folded by 20 to 30 degrees down the middle, each turned its own way.
TEST(QrGridRead, EveryVersionOnCurvedAndCreasedSurfaces)
{
	for (int v = kMinVersion; v <= kMaxVersion; ++v) {
		const char level = v % 3 == 0 ? 'H' : 'L';
		const std::string text = kxtest::TextOfVersion(v, level);
		const double turn = 37.0 * v;
		const kxtest::Surface s = v % 2 ? Curved(45 + v / 2.0, turn) : Creased(20 + v / 4.0, turn);
		const std::string read = Read(kxtest::Photograph(kxtest::QrModules(text, level), s).image);
		EXPECT_TRUE(read == text) << "version " << v << " read " << read.size() << " bytes";
	}
}

namespace {

struct GridError
{
	double mean = 0, worst = 0;
};

// How far the grid puts the module centres from where the picture has them, in modules.
GridError ErrorOf(const GridModel& model, int dimension, const kxtest::CodePicture& picture, double modulePixels)
{
	GridError e;
	for (int r = 0; r < dimension; ++r)
		for (int c = 0; c < dimension; ++c) {
			const cv::Point2f m(float(c) + 0.5f, float(r) + 0.5f);
			const double d = cv::norm(model.map(m) - picture.where(m)) / modulePixels;
			e.mean += d / (double(dimension) * dimension);
			e.worst = std::max(e.worst, d);
		}
	return e;
}

} // namespace

// The grid's error against the known module centres: one homography through every point found,
// the spline through their offsets, and that moved onto the modules. On a curved or creased code
// the homography misses modules by up to several modules; the spline, and more so the module
// fit, keeps every module sampled well inside its own.
TEST(QrGridRead, GridErrorAgainstTheModuleCentres)
{
	struct Case
	{
		const char* surface;
		int version;
		kxtest::Surface s;
		double homographyAbove; // its worst error, at least (where the surface bends)
	};
	const Case cases[] = {{"flat", 10, Curved(0, 15), 0},       {"flat", 40, Curved(0, 200), 0},
	                      {"cylinder", 5, Curved(60, 20), 0.3}, {"cylinder", 15, Curved(60, 300), 0.6},
	                      {"cylinder", 33, Curved(70, 0), 2},   {"crease", 7, Creased(20, 10), 0.4},
	                      {"crease", 25, Creased(25, 100), 2}};
	std::printf("%-9s %7s | %-13s | %-13s | %-13s\n", "surface", "version", "homography", "spline", "module fit");
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.surface) + " v" + std::to_string(c.version));
		const kxtest::CodePicture picture =
			kxtest::Photograph(kxtest::QrModules(kxtest::TextOfVersion(c.version, 'M'), 'M'), c.s);
		const std::vector<FinderTriple> triples = FinderTriples(FindFinderPatterns(picture.image), 1);
		ASSERT_FALSE(triples.empty());
		CodeGrid grid;
		ASSERT_TRUE(FitCodeGrid(picture.image, triples[0], grid));
		ASSERT_EQ(grid.version, c.version);
		const int d = Dimension(c.version);
		GridModel homography = grid.model;
		homography.fit(false);
		const GridError h = ErrorOf(homography, d, picture, c.s.modulePixels);
		const GridError spline = ErrorOf(grid.model, d, picture, c.s.modulePixels);
		FitToModules(picture.image, d, grid.model);
		const GridError fitted = ErrorOf(grid.model, d, picture, c.s.modulePixels);
		std::printf("%-9s %7d | %5.3f / %5.3f | %5.3f / %5.3f | %5.3f / %5.3f  (mean / worst, modules)\n", c.surface,
		            c.version, h.mean, h.worst, spline.mean, spline.worst, fitted.mean, fitted.worst);
		EXPECT_GE(h.worst, c.homographyAbove);
		EXPECT_LT(spline.worst, 0.45);
		EXPECT_LT(fitted.worst, 0.35);
		EXPECT_LE(fitted.mean, spline.mean + 0.005);
		EXPECT_LE(spline.mean, std::max(h.mean, 0.02));
	}
}

// Mirrored codes read as well as the same codes upright, and say so; their corners run the other
// way round the picture.
TEST(QrGridRead, MirroredCodesReadAsTheUprightOnes)
{
	for (int v : {1, 4, 9, 17, 28}) {
		for (char level : {'L', 'M', 'Q', 'H'}) {
			SCOPED_TRACE("v" + std::to_string(v) + " " + level);
			const std::string text = kxtest::TextOfVersion(v, level);
			const cv::Mat modules = kxtest::QrModules(text, level);
			const kxtest::Surface s = Curved(30, 23.0 * v + level);
			kx::DecodedText upright, mirrored;
			EXPECT_EQ(Read(kxtest::Photograph(modules, s).image, &upright), text);
			EXPECT_EQ(Read(kxtest::Photograph(kxtest::Mirrored(modules), s).image, &mirrored), text);
			EXPECT_FALSE(upright.mirrored);
			EXPECT_TRUE(mirrored.mirrored);
			const cv::Point2f a = upright.corners[1] - upright.corners[0], b = upright.corners[3] - upright.corners[0];
			const cv::Point2f c = mirrored.corners[1] - mirrored.corners[0],
							  d = mirrored.corners[3] - mirrored.corners[0];
			EXPECT_GT(a.cross(b), 0);
			EXPECT_LT(c.cross(d), 0);
		}
	}
}

namespace {

// The picture with one finder pattern and its separator painted over: blank paper, or a blot.
cv::Mat WithoutFinder(const cv::Mat& modules, int which, bool blot)
{
	const int n = modules.rows;
	cv::Mat damaged = modules.clone();
	const cv::Point corner[3] = {{0, 0}, {n - 8, 0}, {0, n - 8}};
	damaged(cv::Rect(corner[which], cv::Size(8, 8))).setTo(blot ? 1 : 0);
	return damaged;
}

} // namespace

// A code with one finder pattern wiped out or blotted is located from the other two, the timing
// patterns and the alignment patterns.
TEST(QrGridRead, OneFinderPatternDamaged)
{
	for (int v : {2, 8, 21}) {
		const std::string text = kxtest::TextOfVersion(v, 'H');
		const cv::Mat modules = kxtest::QrModules(text, 'H');
		for (int which = 0; which < 3; ++which)
			for (bool blot : {false, true}) {
				SCOPED_TRACE("v" + std::to_string(v) + " finder " + std::to_string(which)
				             + (blot ? " blotted" : " wiped"));
				const kxtest::Surface s = Curved(20, 40.0 * which + 7 * v);
				EXPECT_EQ(Read(kxtest::Photograph(WithoutFinder(modules, which, blot), s).image), text);
			}
	}
}

// Where there is no QR code, or one whose data is noise, nothing is read: the clean picture is
// only ever what the library's error correction accepts.
TEST(QrGridRead, NoTextWithoutACode)
{
	std::mt19937 random(43);
	cv::Mat noise(400, 400, CV_8U);
	cv::randu(noise, 0, 256);
	cv::Mat blocks(60, 60, CV_8U);
	for (int r = 0; r < blocks.rows; ++r)
		for (int c = 0; c < blocks.cols; ++c)
			blocks.at<uint8_t>(r, c) = random() % 2 ? 30 : 220;
	cv::resize(blocks, blocks, cv::Size(), 6, 6, cv::INTER_NEAREST);
	// A code of version 6 with every data module drawn at random: patterns, format and version
	// all in place, but no codeword right.
	cv::Mat scrambled = kxtest::QrModules(kxtest::TextOfVersion(6, 'L'), 'L');
	for (int r = 9; r < scrambled.rows - 9; ++r)
		for (int c = 9; c < scrambled.cols - 9; ++c)
			if (c != 6 && r != 6)
				scrambled.at<uint8_t>(r, c) = random() % 2;
	const cv::Mat pictures[] = {cv::Mat(300, 300, CV_8U, cv::Scalar(128)), noise, blocks,
	                            kxtest::Photograph(scrambled, Curved(0, 10)).image};
	for (const cv::Mat& p : pictures)
		EXPECT_EQ(Read(p), "");
	kx::DecodedText text;
	EXPECT_FALSE(ReadQrGrid(cv::Mat(), text));
	EXPECT_FALSE(ReadQrGrid(cv::Mat(50, 50, CV_16U, cv::Scalar(0)), text));
	EXPECT_FALSE(ReadQrGrid(cv::Mat(5, 5, CV_8U, cv::Scalar(0)), text));
}
