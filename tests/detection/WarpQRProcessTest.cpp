// SPDX-License-Identifier: Apache-2.0
#include "detection/CodeDetectPostprocesCalculator.h"

#include "QrRender.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// One region per box as detection leaves them, all classified as QR codes.
std::vector<ImageResult> RegionsFor(const cv::Mat& frame, const std::vector<cv::Rect_<int>>& boxes)
{
	std::vector<ImageResult> regions;
	for (const cv::Rect_<int>& b : boxes) {
		ImageResult r;
		// The clone gives the region pixels of its own, so replacing its image can't touch the
		// frame.
		r.image = frame(b).clone();
		r.codeType = 0;
		regions.push_back(r);
	}
	return regions;
}

struct Warped
{
	int result;
	WarpInfo warp;
	std::vector<QRInformation> infos;
	std::vector<ImageResult> regions;
};

Warped RunWarp(cv::Mat& frame, const std::vector<cv::Rect_<int>>& boxes, std::vector<ImageResult> regions)
{
	Warped w;
	// Moved in before the call, because warpQRProcess replaces the region images in place; a
	// caller's named vector stays as it was.
	w.regions = std::move(regions);
	CodeDetectPostprocesCalculator calc;
	w.result = calc.warpQRProcess(frame, boxes, w.warp, w.infos, w.regions);
	return w;
}

// Corners are listed clockwise from the top left, the order info.corners keeps.
void ExpectCorners(const QRInformation& info, std::initializer_list<cv::Point2f> corners, float tolerance = 1e-3f)
{
	int i = 0;
	for (const cv::Point2f& c : corners) {
		EXPECT_NEAR(info.corners[i].x, c.x, tolerance) << "corner " << i;
		EXPECT_NEAR(info.corners[i].y, c.y, tolerance) << "corner " << i;
		++i;
	}
}

} // namespace

TEST(WarpQRProcess, AspectThreshold)
{
	cv::Mat frame(480, 640, CV_8UC1, cv::Scalar(0));
	struct Case
	{
		int w, h;
		bool warped;
	};
	// The limit on longer over shorter side lies between 1.14 and 1.15, for tall and wide boxes
	// alike. A warped region is square with the longer side of its crop: 115 grown by half is
	// 172.5, cut to 172.
	for (Case c : {Case{100, 114, false}, Case{114, 100, false}, Case{100, 115, true}, Case{115, 100, true}}) {
		std::vector<cv::Rect_<int>> boxes{{200, 100, c.w, c.h}};
		Warped w = RunWarp(frame, boxes, RegionsFor(frame, boxes));
		EXPECT_EQ(w.result, 0);
		EXPECT_EQ(w.warp.hasWarp, c.warped) << c.w << " x " << c.h;
		EXPECT_EQ(w.infos.size(), c.warped ? 1u : 0u);
		EXPECT_EQ(w.regions[0].image.size(), c.warped ? cv::Size(172, 172) : cv::Size(c.w, c.h));
	}
}

TEST(WarpQRProcess, RecordInFramePixels)
{
	// A black frame rectifies by the square fallback, whose corners are the crop's corners.
	cv::Mat frame(480, 640, CV_8UC1, cv::Scalar(0));
	// The crop adds a quarter of the box on each side: x = 200 - 25 = 175, y = 100 - 28.75, cut to
	// 71.
	std::vector<cv::Rect_<int>> boxes{{200, 100, 100, 115}};
	Warped w = RunWarp(frame, boxes, RegionsFor(frame, boxes));
	ASSERT_EQ(w.infos.size(), 1u);
	// Crop (175, 71, 150, 172).
	ExpectCorners(w.infos[0], {{175, 71}, {325, 71}, {325, 243}, {175, 243}});
	EXPECT_EQ(w.infos[0].side, 172);
	EXPECT_TRUE(w.regions[0].qrInfo.valid);
	EXPECT_FLOAT_EQ(w.regions[0].qrInfo.corners[2].x, 325.0f);
	EXPECT_FLOAT_EQ(w.regions[0].scaleX, 1.0f);
}

TEST(WarpQRProcess, OnlyQrRegions)
{
	cv::Mat frame(480, 640, CV_8UC1, cv::Scalar(0));
	// A ratio of 2 is far past the warp limit, so the class alone keeps these regions as they
	// were.
	std::vector<cv::Rect_<int>> boxes{{200, 100, 100, 200}};
	for (int type = 1; type < 6; ++type) {
		std::vector<ImageResult> regions = RegionsFor(frame, boxes);
		regions[0].codeType = type;
		Warped w = RunWarp(frame, boxes, regions);
		EXPECT_FALSE(w.warp.hasWarp) << codeTypeName[type];
		EXPECT_TRUE(w.infos.empty());
		EXPECT_EQ(w.regions[0].image.size(), cv::Size(100, 200));
	}
}

TEST(WarpQRProcess, LargeBoxIsShrunkToHalfTheFrameHeight)
{
	kxtest::LogCapture log;
	cv::Mat frame(1080, 1920, CV_8UC1, cv::Scalar(0));
	// The box grows to 900 x 600, taller than half the frame, 540, so both sides shrink by 540 /
	// 600 = 0.9.
	std::vector<cv::Rect_<int>> boxes{{600, 300, 600, 400}};
	Warped w = RunWarp(frame, boxes, RegionsFor(frame, boxes));
	ASSERT_EQ(w.infos.size(), 1u);
	EXPECT_TRUE(log.contains(4, "QRCode too big ,need to resize"));
	EXPECT_TRUE(log.contains(4, "tmp Width is 900, tmp Height is 600"));
	EXPECT_TRUE(log.contains(4, "resizeWidth is 810, resizeHeight is 540"));
	EXPECT_FLOAT_EQ(w.regions[0].scaleX, 0.9f);
	EXPECT_FLOAT_EQ(w.regions[0].scaleY, 0.9f);
	EXPECT_EQ(w.regions[0].image.size(), cv::Size(810, 810));
	// Crop (450, 200, 900, 600) shrunk to 810 x 540; its corners map back by 1 / 0.9.
	ExpectCorners(w.infos[0], {{450, 200}, {1350, 200}, {1350, 800}, {450, 800}}, 0.01f);
	// The side is told in frame pixels: 810 / 0.9 = 900.
	EXPECT_EQ(w.infos[0].side, 900);
	// The record's own scales stay those of the rectification.
	EXPECT_FLOAT_EQ(w.infos[0].scaleX, 1.0f);
	// Stretching the 810 x 540 crop to a square of 810 gives 810 / 540 = 1.5 in y.
	EXPECT_FLOAT_EQ(w.infos[0].scaleY, 1.5f);
}

TEST(WarpQRProcess, BoxAtTheOrigin)
{
	cv::Mat frame(480, 640, CV_8UC1, cv::Scalar(0));
	// The margin would start the crop at (-25, -37). The start moves to 0 while the size stays 150
	// x 225, so the crop slides rather than shrinks.
	std::vector<cv::Rect_<int>> boxes{{0, 0, 100, 150}};
	Warped w = RunWarp(frame, boxes, RegionsFor(frame, boxes));
	ASSERT_EQ(w.infos.size(), 1u);
	ExpectCorners(w.infos[0], {{0, 0}, {150, 0}, {150, 225}, {0, 225}});
}

TEST(WarpQRProcess, BoxAtTheFarCornerIsCutAtTheFrame)
{
	cv::Mat frame(480, 640, CV_8UC1, cv::Scalar(0));
	// The grown crop, 120 x 150 from (540, 355), would end at (660, 505); 100 x 125 of it remains.
	std::vector<cv::Rect_<int>> boxes{{560, 380, 80, 100}};
	Warped w = RunWarp(frame, boxes, RegionsFor(frame, boxes));
	ASSERT_EQ(w.infos.size(), 1u);
	// Crop from (540, 355) to the frame's far corner.
	ExpectCorners(w.infos[0], {{540, 355}, {640, 355}, {640, 480}, {540, 480}});
}

TEST(WarpQRProcess, MismatchedAndDegenerateInput)
{
	cv::Mat frame(480, 640, CV_8UC1, cv::Scalar(0));
	std::vector<cv::Rect_<int>> boxes{{200, 100, 100, 200}, {400, 100, 100, 200}};
	Warped fewerRegions = RunWarp(frame, boxes, RegionsFor(frame, {boxes[0]}));
	EXPECT_EQ(fewerRegions.infos.size(), 1u);
	EXPECT_EQ(fewerRegions.regions.size(), 1u);

	// The region without a box keeps its 100 x 200 crop.
	Warped fewerBoxes = RunWarp(frame, {boxes[0]}, RegionsFor(frame, boxes));
	EXPECT_EQ(fewerBoxes.infos.size(), 1u);
	EXPECT_EQ(fewerBoxes.regions[1].image.size(), cv::Size(100, 200));

	// No width, a negative width, a start beyond the frame, and a right edge at exactly INT_MAX,
	// which any further growth would push out of int's range.
	std::vector<cv::Rect_<int>> flat{
		{10, 10, 0, 50}, {10, 10, -5, 50}, {700, 500, 50, 100}, {INT_MAX - 10, 0, 10, 100}};
	// RegionsFor can't be used here: cropping a frame outside its bounds throws.
	std::vector<ImageResult> regions(flat.size());
	Warped degenerate = RunWarp(frame, flat, regions);
	EXPECT_FALSE(degenerate.warp.hasWarp);
	EXPECT_TRUE(degenerate.infos.empty());
}

TEST(WarpQRProcess, SkewedCodeInAFrameBecomesDecodable)
{
	const std::string text = "warp in frame 42";
	const cv::Point2f quad[4] = {{250, 150}, {390, 150}, {450, 330}, {190, 330}};
	cv::Mat frame = kxtest::PlaceOnQuad(kxtest::RenderQr(text, 240, 24), {640, 480}, quad, 40);
	// The bounding box of the slanted code, 260 / 180 = 1.44, is past the limit, so the warp runs.
	std::vector<cv::Rect_<int>> boxes{{190, 150, 260, 180}};
	Warped w = RunWarp(frame, boxes, RegionsFor(frame, boxes));
	ASSERT_TRUE(w.warp.hasWarp);
	const QRInformation& info = w.infos[0];
	EXPECT_TRUE(info.hasTransform);
	for (int i = 0; i < 4; ++i)
		EXPECT_LE(cv::norm(info.corners[i] - quad[i]), 8.0) << "corner " << i << " " << info.corners[i];
	const cv::Mat& square = w.regions[0].image;
	EXPECT_EQ(square.rows, square.cols);
	EXPECT_EQ(kxtest::DecodeQr(square), text);
}
