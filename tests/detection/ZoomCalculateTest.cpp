// SPDX-License-Identifier: Apache-2.0
#include "detection/CodeDetectPostprocesCalculator.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr float kUnwritten = -7.0f;

struct ZoomCase
{
	const char* name;
	int cols, rows;
	std::vector<cv::Rect_<int>> boxes;
	float bestZoom;
	float marginRatio; // kUnwritten: left alone
	bool flag;
};

void PrintTo(const ZoomCase& c, std::ostream* os)
{
	*os << c.name;
}

class ZoomTable : public ::testing::TestWithParam<ZoomCase>
{
};

} // namespace

TEST_P(ZoomTable, Recommends)
{
	const ZoomCase& c = GetParam();
	CodeDetectPostprocesCalculator calc;
	std::vector<cv::Rect_<int>> boxes = c.boxes;
	ZoomInfoResult zoom;
	zoom.bestZoom = 0.0f;
	zoom.marginRatio = kUnwritten;
	bool flag = false;
	EXPECT_EQ(calc.zoomCalculate(c.cols, c.rows, boxes, QRRatioInfo{}, zoom, flag), 0);
	EXPECT_FLOAT_EQ(zoom.bestZoom, c.bestZoom);
	EXPECT_NEAR(zoom.marginRatio, c.marginRatio, 1e-4);
	EXPECT_EQ(flag, c.flag);
}

INSTANTIATE_TEST_SUITE_P(
	Cases, ZoomTable,
	::testing::Values(
		// Margins at 0.35: left 276, top 149, right 275, bottom 148; at 0.30 the code is too large.
		ZoomCase{"FullHdCentral", 1920, 1080, {{900, 500, 120, 80}}, 0.35f, 276.0f / 378.0f, true},
		ZoomCase{"VgaCentral", 640, 480, {{300, 220, 40, 40}}, 0.25f, 0.5f, true},
		// The left margin is under 15 % and goes negative at 0.85.
		ZoomCase{"FullHdNearLeftEdge", 1920, 1080, {{100, 500, 120, 80}}, 1.0f, kUnwritten, false},
		ZoomCase{"CodeTooLarge", 1920, 1080, {{760, 340, 400, 380}}, 1.0f, kUnwritten, false},
		ZoomCase{"NoBoxes", 1920, 1080, {}, 1.0f, kUnwritten, false},
		// The union of both boxes decides the margins, the larger box the size limit.
		// Union (280, 220, 81, 51); at 0.20 the margins are 24, 28, 23, 17 and at 0.15 the
		// bottom one is too small.
		ZoomCase{"TwoBoxes", 640, 480, {{280, 220, 20, 20}, {330, 240, 30, 30}}, 0.20f, 28.0f / 96.0f, true}),
	[](const ::testing::TestParamInfo<ZoomCase>& info) { return std::string(info.param.name); });

TEST(ZoomCalculate, FlagIsOnlyEverSet)
{
	CodeDetectPostprocesCalculator calc;
	std::vector<cv::Rect_<int>> boxes{{100, 500, 120, 80}};
	ZoomInfoResult zoom;
	bool flag = true;
	calc.zoomCalculate(1920, 1080, boxes, QRRatioInfo{}, zoom, flag);
	EXPECT_TRUE(flag);
	EXPECT_FLOAT_EQ(zoom.bestZoom, 1.0f);
}

TEST(ZoomCalculate, ZeroSizedFrame)
{
	CodeDetectPostprocesCalculator calc;
	std::vector<cv::Rect_<int>> boxes{{0, 0, 1, 1}};
	ZoomInfoResult zoom;
	zoom.marginRatio = kUnwritten;
	bool flag = false;
	EXPECT_EQ(calc.zoomCalculate(0, 0, boxes, QRRatioInfo{}, zoom, flag), 0);
	EXPECT_FLOAT_EQ(zoom.bestZoom, 1.0f);
	EXPECT_FLOAT_EQ(zoom.marginRatio, kUnwritten);
}

TEST(Compare, TruncatesTheDifference)
{
	float a = 2.9f, b = 2.0f, c = 1.0f;
	EXPECT_EQ(compare(&a, &b), 0);
	EXPECT_EQ(compare(&a, &c), 1);
	EXPECT_EQ(compare(&c, &a), -1);
	float margins[4] = {148.4f, 276.0f, 275.5f, 149.0f};
	qsort(margins, 4, sizeof(float), compare);
	EXPECT_LT(margins[0], 150.0f);
	EXPECT_GT(margins[3], 275.0f);
}
