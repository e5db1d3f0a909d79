// SPDX-License-Identifier: Apache-2.0
// Bar areas: where linear and stacked codes are, turned their way; none in flat or noisy
// pictures, single edges and lines.
#include "detection/BarAreas.h"

#include "support/Symbols.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

using namespace kxtest;

namespace {

// The symbol turned by degrees (counter-clockwise on screen) at the centre of a light frame.
cv::Mat Turned(const cv::Mat& symbol, double degrees, cv::Size frame)
{
	cv::Mat canvas(frame, CV_8UC1, cv::Scalar(255));
	const cv::Point2f centre(float(frame.width) / 2.f, float(frame.height) / 2.f);
	cv::Mat placed =
		OnCanvas(symbol, frame.width, frame.height, (frame.width - symbol.cols) / 2, (frame.height - symbol.rows) / 2);
	cv::warpAffine(placed, canvas, cv::getRotationMatrix2D(centre, degrees, 1.0), frame, cv::INTER_LINEAR,
	               cv::BORDER_CONSTANT, cv::Scalar(255));
	return canvas;
}

// Directions across bars are the same every 180 degrees.
double Turn(double a, double b)
{
	const double d = std::fmod(std::fabs(a - b), 180.0);
	return std::min(d, 180.0 - d);
}

} // namespace

TEST(BarAreas, FindsACodeTurnedItsWay)
{
	const struct
	{
		ZXing::BarcodeFormat format;
		const char* text;
		int module;
	} codes[] = {
		{ZXing::BarcodeFormat::EAN13, "590123412345", 3},
		{ZXing::BarcodeFormat::Code128, "KX linear 45", 2},
		{ZXing::BarcodeFormat::PDF417, "a stacked code on a boarding pass", 2},
	};
	const cv::Size frame(800, 600);
	for (const auto& c : codes)
		for (double degrees : {0.0, 25.0, 90.0, 140.0}) {
			const cv::Mat symbol = RenderSymbol(c.format, c.text, c.module);
			const std::vector<kx::BarArea> areas = kx::FindBarAreas(Turned(symbol, degrees, frame), 4);
			ASSERT_FALSE(areas.empty()) << c.text << " at " << degrees;
			const kx::BarArea& a = areas[0];
			EXPECT_LT(cv::norm(a.box.center - cv::Point2f(400.f, 300.f)), 0.1 * symbol.cols)
				<< c.text << " at " << degrees;
			// On screen a turn of d degrees counter-clockwise is -d in image coordinates.
			EXPECT_LT(Turn(a.box.angle, -degrees), 4.0) << c.text << " at " << degrees << ": " << a.box.angle;
			EXPECT_GT(a.box.size.width, 0.6 * (symbol.cols - 2 * 12 * c.module)) << c.text << " at " << degrees;
		}
}

TEST(BarAreas, NoneWithoutBars)
{
	cv::Mat noise(480, 640, CV_8UC1);
	cv::randn(noise, 128, 12);
	cv::Mat edge(480, 640, CV_8UC1, cv::Scalar(230));
	edge(cv::Rect(0, 0, 320, 480)).setTo(20);
	cv::Mat line(480, 640, CV_8UC1, cv::Scalar(230));
	cv::line(line, {100, 40}, {540, 440}, cv::Scalar(10), 3);
	const struct
	{
		const char* name;
		cv::Mat image;
	} cases[] = {
		{"flat", cv::Mat(480, 640, CV_8UC1, cv::Scalar(128))},
		{"noise", noise},
		{"one edge", edge},
		{"one line", line},
	};
	for (const auto& c : cases)
		EXPECT_TRUE(kx::FindBarAreas(c.image, 4).empty()) << c.name;
}

TEST(BarAreas, OnlyGrayImagesAndRoomForAreas)
{
	const cv::Mat gray = Turned(RenderSymbol(ZXing::BarcodeFormat::EAN13, "590123412345", 3), 0, {640, 480});
	cv::Mat colour;
	cv::cvtColor(gray, colour, cv::COLOR_GRAY2BGR);
	EXPECT_TRUE(kx::FindBarAreas(cv::Mat(), 4).empty());
	EXPECT_TRUE(kx::FindBarAreas(colour, 4).empty());
	EXPECT_TRUE(kx::FindBarAreas(gray, 0).empty());
	EXPECT_TRUE(kx::FindBarAreas(cv::Mat(1, 1, CV_8UC1, cv::Scalar(0)), 4).empty());
	EXPECT_EQ(kx::FindBarAreas(gray, 1).size(), 1u);
}
