// SPDX-License-Identifier: Apache-2.0
// Lines across the bars: linear codes read at any turn from their box, nothing along the bars or
// from one line, a code cut at the picture's edge, the pattern that tells a code from stripes, and
// the area turned upright.
#include "decode/RegionDecode.h"
#include "decode/linear/ScanLines.h"

#include "support/Symbols.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kxtest;

namespace {

ZXing::DecodeHints Linear()
{
	ZXing::DecodeHints hints;
	hints.setFormats(ZXing::BarcodeFormat::LinearCodes)
		.setTryHarder(true)
		.setTryRotate(false)
		.setTryDownscale(false)
		.setMinLineCount(2)
		.setMaxNumberOfSymbols(1)
		.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Ignore);
	return hints;
}

// A symbol on a light frame turned by `degrees` about the frame's centre, and the box of its bars
// (quiet zone left out) as the bar analysis gives it: width across the bars, angle in image terms.
struct Turned
{
	cv::Mat frame;
	cv::RotatedRect bars;
};

Turned Turn(const cv::Mat& symbol, int quiet, double degrees, cv::Size frame, uint8_t background = 235)
{
	TurnedSymbol turned = TurnSymbol(symbol, frame, degrees, background);
	cv::RotatedRect bars = turned.box;
	bars.size -= cv::Size2f(float(2 * quiet), float(2 * quiet));
	return {turned.frame, bars};
}

} // namespace

TEST(ScanLines, ReadsLinearCodesAtAnyTurn)
{
	const struct
	{
		ZXing::BarcodeFormat format;
		const char* text;
		const char* read;
	} codes[] = {
		{ZXing::BarcodeFormat::EAN13, "590123412345", "5901234123457"},
		{ZXing::BarcodeFormat::UPCA, "03600029145", "036000291452"},
		{ZXing::BarcodeFormat::Code128, "Parcel 45/X", "Parcel 45/X"},
		{ZXing::BarcodeFormat::Code39, "KX-45", "KX-45"},
		{ZXing::BarcodeFormat::ITF, "12345678", "12345678"},
		{ZXing::BarcodeFormat::Codabar, "A40156B", "40156"},
	};
	for (const auto& c : codes)
		for (double degrees : {0.0, 33.0, 90.0, 200.0}) {
			const int module = 2, quiet = 4 * module * 3;
			const Turned t = Turn(RenderSymbol(c.format, c.text, module), quiet, degrees, {900, 700});
			kx::DecodedText out;
			bool codeLike = false;
			ASSERT_TRUE(kx::ReadAcrossBars(t.frame, kx::BarLines{t.bars}, Linear(), out, &codeLike))
				<< c.text << " at " << degrees;
			EXPECT_EQ(out.text, c.read) << degrees;
			EXPECT_TRUE(codeLike) << c.text << " at " << degrees;
			// The corners lie on the bars' box: its ends across the bars, its height along them.
			const cv::Point2f mid = (out.corners[0] + out.corners[2]) * 0.5f;
			EXPECT_LT(cv::norm(mid - t.bars.center), 6.0) << c.text << " at " << degrees;
			EXPECT_NEAR(cv::norm(out.corners[1] - out.corners[0]), t.bars.size.width, 8.0)
				<< c.text << " at " << degrees;
			EXPECT_NEAR(cv::norm(out.corners[3] - out.corners[0]), t.bars.size.height, 1.0)
				<< c.text << " at " << degrees;
		}
}

TEST(ScanLines, NothingAlongTheBarsNorFromOneLine)
{
	const Turned t = Turn(RenderSymbol(ZXing::BarcodeFormat::EAN13, "590123412345", 2), 24, 20.0, {700, 500});
	kx::DecodedText out;
	cv::RotatedRect along = t.bars;
	along.angle += 90.f;
	std::swap(along.size.width, along.size.height);
	EXPECT_FALSE(kx::ReadAcrossBars(t.frame, kx::BarLines{along}, Linear(), out));
	// One line is no confirmation: two must agree.
	EXPECT_FALSE(kx::ReadAcrossBars(t.frame, kx::BarLines{t.bars, 1}, Linear(), out));
	EXPECT_TRUE(kx::ReadAcrossBars(t.frame, kx::BarLines{t.bars, 2}, Linear(), out));
	EXPECT_FALSE(kx::ReadAcrossBars(t.frame, kx::BarLines{t.bars, 0}, Linear(), out));
	EXPECT_FALSE(kx::ReadAcrossBars(cv::Mat(), kx::BarLines{t.bars}, Linear(), out));
	// Boxes no analysis gives: nothing read, nothing sampled.
	for (const cv::RotatedRect& bad :
	     {cv::RotatedRect({NAN, 10.f}, {100.f, 20.f}, 0.f), cv::RotatedRect({10.f, 10.f}, {100.f, 20.f}, INFINITY),
	      cv::RotatedRect({10.f, 10.f}, {1e9f, 20.f}, 0.f), cv::RotatedRect({10.f, 10.f}, {100.f, -1.f}, 0.f)}) {
		EXPECT_FALSE(kx::ReadAcrossBars(t.frame, kx::BarLines{bad}, Linear(), out));
		cv::Matx33d toImage;
		EXPECT_TRUE(kx::UprightBars(t.frame, bad, 2048, toImage).empty());
	}
}

// A retail code photographed to two modules past its last bar, the picture's dark edge after that:
// the library wants a quiet zone there and reads nothing; the lines take the cut run for one.
TEST(ScanLines, ACodeCutAtThePicturesEdge)
{
	const int module = 3, quiet = 36;
	const cv::Mat symbol = RenderSymbol(ZXing::BarcodeFormat::EAN13, "888631620056", module);
	const int end = symbol.cols - quiet + 2 * module;
	cv::Mat cut(symbol.rows, end + 10, CV_8UC1, cv::Scalar(15));
	symbol(cv::Rect(0, 0, end, symbol.rows)).copyTo(cut(cv::Rect(0, 0, end, symbol.rows)));
	EXPECT_TRUE(kx::DecodeWholeImage(cut, Linear()).empty());
	const cv::RotatedRect bars(
		cv::Point2f(float(quiet) + float(symbol.cols - 2 * quiet) / 2.f, float(symbol.rows) / 2.f),
		cv::Size2f(float(symbol.cols - 2 * quiet), float(symbol.rows - 2 * quiet)), 0.f);
	kx::DecodedText out;
	ASSERT_TRUE(kx::ReadAcrossBars(cut, kx::BarLines{bars}, Linear(), out));
	EXPECT_EQ(out.text, "8886316200561");
}

TEST(ScanLines, StripesAreNoCode)
{
	cv::Mat stripes(300, 600, CV_8UC1);
	for (int x = 0; x < stripes.cols; ++x)
		stripes.col(x).setTo((x / 5) % 2 ? 30 : 220);
	kx::DecodedText out;
	bool codeLike = true;
	EXPECT_FALSE(kx::ReadAcrossBars(stripes, kx::BarLines{cv::RotatedRect({300.f, 150.f}, {500.f, 200.f}, 0.f)},
	                                Linear(), out, &codeLike));
	EXPECT_FALSE(codeLike);
}

// A box at a right angle is copied pixel for pixel; the map leads back to the picture.
TEST(ScanLines, UprightCopiesARightAngle)
{
	cv::Mat image(200, 300, CV_8UC1);
	cv::randu(image, 0, 256);
	cv::Matx33d toImage;
	const cv::Mat upright = kx::UprightBars(image, cv::RotatedRect({150.f, 100.f}, {100.f, 60.f}, 90.f), 2048, toImage);
	ASSERT_FALSE(upright.empty());
	for (const cv::Point& p : {cv::Point(0, 0), cv::Point(upright.cols - 1, upright.rows - 1), cv::Point(70, 40)}) {
		const cv::Vec3d q = toImage * cv::Vec3d(p.x, p.y, 1.0);
		const int x = int(std::lround(q[0])), y = int(std::lround(q[1]));
		if (x >= 0 && y >= 0 && x < image.cols && y < image.rows) {
			EXPECT_EQ(upright.at<uint8_t>(p), image.at<uint8_t>(y, x)) << p;
		}
	}
	// Across the bars runs down the picture: the upright's rows are its columns.
	const cv::Vec3d a = toImage * cv::Vec3d(0, 0, 1), b = toImage * cv::Vec3d(10, 0, 1);
	EXPECT_NEAR(b[0] - a[0], 0.0, 1e-5);
	EXPECT_NEAR(b[1] - a[1], 10.0, 1e-5);
	EXPECT_TRUE(kx::UprightBars(cv::Mat(), cv::RotatedRect({1.f, 1.f}, {1.f, 1.f}, 0.f), 64, toImage).empty());
}

// A stacked code turned 30 degrees, its area upright, reads as a PDF417 (beyond the picture lies
// paper, not a smear of its last row).
TEST(ScanLines, UprightReadsAStackedCode)
{
	const int module = 2, quiet = 8;
	const cv::Mat symbol = RenderSymbol(ZXing::BarcodeFormat::PDF417, "a stacked code, turned", module);
	const Turned t = Turn(symbol, quiet, 30.0, {500, 400});
	cv::Matx33d toImage;
	const cv::Mat upright = kx::UprightBars(t.frame, t.bars, 2048, toImage);
	ZXing::DecodeHints hints = Linear();
	hints.setFormats(ZXing::BarcodeFormat::PDF417);
	const std::vector<kx::DecodedText> texts = kx::DecodeWholeImage(upright, hints);
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_EQ(texts[0].text, "a stacked code, turned");
}
