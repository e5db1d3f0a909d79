// SPDX-License-Identifier: Apache-2.0
#include "detection/QrcodeRectify.h"

#include "QrRender.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

// Checks that a photographed QR label is turned into an upright square, and that the returned
// information describes how. LabelCrop renders a label and warps it onto known corners, which
// ExpectCornersNear compares within a tolerance, while ExpectCorners wants exact values. Further
// tests cover the fallbacks for crops without a usable outline, then warpImage and the binarizing
// step directly.
const std::string kText = "KXScanCode rectification 0123456789";

// A QR label (code with a white quiet zone) on a dark background, seen through a perspective.
cv::Mat LabelCrop(const cv::Point2f quad[4], cv::Size size = {400, 400})
{
	// The quadrilateral marks the outer edge of the white quiet zone, not of the code inside it,
	// so that edge is the truth for the corner checks.
	return kxtest::PlaceOnQuad(kxtest::RenderQr(kText, 240, 24), size, quad, 40);
}

void ExpectCornersNear(const QRInformation& info, const cv::Point2f truth[4], float tolerance)
{
	// Corners run clockwise from the top left, in both the result and the truth.
	for (int i = 0; i < 4; ++i)
		EXPECT_LE(cv::norm(info.corners[i] - truth[i]), tolerance)
			<< "corner " << i << " at " << info.corners[i] << ", truth " << truth[i];
}

void ExpectCorners(const QRInformation& info, std::initializer_list<cv::Point2f> corners)
{
	int i = 0;
	for (const cv::Point2f& c : corners) {
		EXPECT_FLOAT_EQ(info.corners[i].x, c.x) << "corner " << i;
		EXPECT_FLOAT_EQ(info.corners[i].y, c.y) << "corner " << i;
		++i;
	}
}

} // namespace

TEST(Rectify, KeystonedCodeIsWarpedToADecodableSquare)
{
	// Top edge 180, bottom 320: edge ratio well above 1.14.
	const cv::Point2f quad[4] = {{110, 60}, {290, 60}, {360, 340}, {40, 340}};
	cv::Mat crop = LabelCrop(quad);

	QRInformation info;
	cv::Mat square = rectifyQrcodeImg(crop, info);
	ASSERT_FALSE(square.empty());
	EXPECT_EQ(square.rows, square.cols);
	EXPECT_EQ(square.type(), CV_8UC1);
	EXPECT_TRUE(info.valid);
	EXPECT_TRUE(info.hasTransform);
	ASSERT_EQ(info.transform.size(), cv::Size(3, 3));
	ExpectCornersNear(info, quad, 8.0f);
	EXPECT_FLOAT_EQ(info.refPoint.x, info.corners[0].x);
	EXPECT_FLOAT_EQ(info.refPoint.y, info.corners[0].y);
	// The bottom edge is the longest: 360 - 40 = 320, against hypot(70, 280) = 288.6 for the
	// slanted sides.
	EXPECT_NEAR(info.side, 320, 12);
	EXPECT_NEAR(square.cols, info.side, 2);
	EXPECT_EQ(kxtest::DecodeQr(square), kText);

	// The stored transform maps the square's corners onto the quadrilateral, relative to its top-left.
	std::vector<cv::Point2f> squareCorners{{0, 0}, {float(square.cols), 0}, {0, float(square.rows)}};
	std::vector<cv::Point2f> mapped;
	cv::perspectiveTransform(squareCorners, mapped, info.transform);
	EXPECT_NEAR(mapped[0].x, 0, 1e-3);
	EXPECT_NEAR(mapped[1].x, info.corners[1].x - info.corners[0].x, 1.5);
	// Point 2 here is the bottom left, which is index 3 in info.corners because those run
	// clockwise.
	EXPECT_NEAR(mapped[2].y, info.corners[3].y - info.corners[0].y, 1.5);
}

TEST(Rectify, ColourCropKeepsItsType)
{
	const cv::Point2f quad[4] = {{110, 60}, {290, 60}, {360, 340}, {40, 340}};
	cv::Mat bgr;
	// Three equal channels hold the same picture, so the result can be turned back to gray and
	// decoded.
	cv::cvtColor(LabelCrop(quad), bgr, cv::COLOR_GRAY2BGR);
	QRInformation info;
	cv::Mat square = rectifyQrcodeImg(bgr, info);
	ASSERT_FALSE(square.empty());
	EXPECT_EQ(square.type(), CV_8UC3);
	EXPECT_EQ(square.rows, square.cols);
	cv::Mat gray;
	cv::cvtColor(square, gray, cv::COLOR_BGR2GRAY);
	EXPECT_EQ(kxtest::DecodeQr(gray), kText);
}

TEST(Rectify, NearlySquareCodeIsOnlyStretched)
{
	const cv::Point2f quad[4] = {{100, 100}, {300, 100}, {300, 300}, {100, 300}};
	QRInformation info;
	cv::Mat square = rectifyQrcodeImg(LabelCrop(quad), info);
	ASSERT_FALSE(square.empty());
	EXPECT_EQ(square.rows, square.cols);
	EXPECT_TRUE(info.valid);
	// All edges are 200 long, a ratio of 1, so no perspective warp is needed and the matrix stays
	// empty.
	EXPECT_FALSE(info.hasTransform);
	EXPECT_TRUE(info.transform.empty());
	ExpectCornersNear(info, quad, 8.0f);
	EXPECT_NEAR(square.cols, 200, 12);
	EXPECT_EQ(kxtest::DecodeQr(square), kText);
}

TEST(Rectify, NoBrightPixelFallsBackToTheWholeCrop)
{
	cv::Mat crop(80, 120, CV_8UC1, cv::Scalar(0));
	QRInformation info;
	cv::Mat square = rectifyQrcodeImg(crop, info);
	EXPECT_EQ(square.size(), cv::Size(120, 120));
	EXPECT_TRUE(info.valid);
	EXPECT_EQ(info.side, 120);
	// The fallback gives corners at the full width and height, one past the last pixel. The square
	// takes the longer side, 120, so y is stretched by 120 / 80 = 1.5.
	ExpectCorners(info, {{0, 0}, {120, 0}, {120, 80}, {0, 80}});
	EXPECT_FLOAT_EQ(info.scaleX, 1.0f);
	EXPECT_FLOAT_EQ(info.scaleY, 1.5f);
	EXPECT_FALSE(info.hasTransform);
	EXPECT_FLOAT_EQ(info.refPoint.x, 0.0f);
}

TEST(Rectify, NoDarkPixelTakesTheWholeCropAsBlackRegion)
{
	cv::Mat crop(100, 200, CV_8UC1, cv::Scalar(255));
	QRInformation info;
	cv::Mat square = rectifyQrcodeImg(crop, info);
	EXPECT_EQ(square.size(), cv::Size(200, 200));
	EXPECT_EQ(info.side, 200);
	// Unlike the fallback above, a black region ends on its last pixel, 199 and 99. The side is
	// still 200, since both ends count.
	ExpectCorners(info, {{0, 0}, {199, 0}, {199, 99}, {0, 99}});
	EXPECT_FLOAT_EQ(info.scaleX, 1.0f);
	EXPECT_FLOAT_EQ(info.scaleY, 2.0f);
}

TEST(Rectify, BlackRegionIsWidenedByAQuarterOfTheFreeSpace)
{
	cv::Mat crop(100, 200, CV_8UC1, cv::Scalar(230));
	// The free space is 80 pixels on the left and right and 40 above and below. A quarter of each
	// moves the edges to 80 - 20 = 60, 119 + 20 = 139, 40 - 10 = 30 and 59 + 10 = 69.
	crop(cv::Rect(80, 40, 40, 20)).setTo(20);
	QRInformation info;
	cv::Mat square = rectifyQrcodeImg(crop, info);
	// Dark pixels span x 80..119, y 40..59.
	ExpectCorners(info, {{60, 30}, {139, 30}, {139, 69}, {60, 69}});
	EXPECT_FLOAT_EQ(info.refPoint.x, 60.0f);
	EXPECT_FLOAT_EQ(info.refPoint.y, 30.0f);
	// The widened region is 80 x 40, so the side is 80 and y is stretched by 2.
	EXPECT_EQ(info.side, 80);
	EXPECT_EQ(square.size(), cv::Size(80, 80));
	EXPECT_FLOAT_EQ(info.scaleX, 1.0f);
	EXPECT_FLOAT_EQ(info.scaleY, 2.0f);

	// The comparison gives a mask of 0 and 255, with the dark pixels at 0. The result is the
	// top-left and the bottom-right point.
	std::vector<cv::Point_<int>> region = detectQrcodePosByBlackRegion(crop > 128);
	ASSERT_EQ(region.size(), 2u);
	EXPECT_EQ(region[0], cv::Point(60, 30));
	EXPECT_EQ(region[1], cv::Point(139, 69));
}

TEST(Rectify, BlobWithoutBottomEdgeFallsBack)
{
	cv::Mat crop(400, 400, CV_8UC1, cv::Scalar(30));
	// The shape ends in a point at the bottom, so there is no fourth side to build a quadrilateral
	// from.
	const std::vector<cv::Point> triangle{{40, 40}, {360, 40}, {200, 360}};
	cv::fillConvexPoly(crop, triangle, cv::Scalar(220));
	QRInformation info;
	cv::Mat square = rectifyQrcodeImg(crop, info);
	EXPECT_EQ(square.size(), cv::Size(400, 400));
	ExpectCorners(info, {{0, 0}, {400, 0}, {400, 400}, {0, 400}});
	EXPECT_FALSE(info.hasTransform);
}

TEST(Rectify, UnusableCropsGiveNothing)
{
	QRInformation info;
	EXPECT_TRUE(rectifyQrcodeImg(cv::Mat(), info).empty());
	// Floating-point pixels are refused even though the crop is not empty.
	EXPECT_TRUE(rectifyQrcodeImg(cv::Mat(50, 50, CV_32FC1, cv::Scalar(1)), info).empty());
	EXPECT_FALSE(info.valid);
}

TEST(WarpImage, KnownQuadrilateral)
{
	cv::Mat image(100, 100, CV_8UC1, cv::Scalar(128));
	QRInformation info;
	// Corners are passed as top left, top right, bottom left, bottom right, not clockwise as in
	// info.corners.
	cv::Mat warped = warpImage(image, {{10, 10}, {90, 20}, {5, 95}, {95, 90}}, 1.5f, info);
	// Longest edge: bottom, |(5, 95) - (95, 90)| = 90.14.
	EXPECT_EQ(warped.size(), cv::Size(90, 90));
	ASSERT_TRUE(info.hasTransform);
	std::vector<cv::Point2f> mapped;
	cv::perspectiveTransform(std::vector<cv::Point2f>{{0, 0}, {90, 0}, {0, 90}, {90, 90}}, mapped, info.transform);
	EXPECT_NEAR(mapped[0].x, 0, 1e-3);
	// Mapped points are relative to the first corner: (90, 20) - (10, 10) = (80, 10).
	EXPECT_NEAR(mapped[1].x, 80, 1e-3);
	EXPECT_NEAR(mapped[1].y, 10, 1e-3);
	EXPECT_NEAR(mapped[2].x, -5, 1e-3);
	EXPECT_NEAR(mapped[3].y, 80, 1e-3);
	// The scales divide the unrounded longest edge, 90.14, by the top edge for x and by the left
	// edge for y.
	EXPECT_NEAR(info.scaleX, std::hypot(90, 5) / std::hypot(80, 10), 1e-5);
	EXPECT_NEAR(info.scaleY, std::hypot(90, 5) / std::hypot(5, 85), 1e-5);
}

TEST(WarpImage, CornersRoundHalfToEven)
{
	cv::Mat image(10, 14, CV_8UC1, cv::Scalar(128));
	QRInformation info;
	// 0.5 rounds to 0 and 11.5 to 12: a top edge of 12, where rounding away from zero gives 11.
	cv::Mat warped = warpImage(image, {{0.5f, 0}, {11.5f, 0}, {0.5f, 8}, {11.5f, 8}}, 1.5f, info);
	EXPECT_EQ(warped.size(), cv::Size(12, 12));
}

TEST(WarpImage, LowRatioOrCollapsedCornersStretch)
{
	cv::Mat image(60, 90, CV_8UC1, cv::Scalar(128));
	// 1.13 is too low to warp, NaN must be treated the same way, and 2.0 would warp if its corners
	// did not all fall on one point.
	for (float ratio : {1.13f, std::nanf(""), 2.0f}) {
		QRInformation info;
		std::vector<cv::Point2f> corners(4, cv::Point2f(ratio == 2.0f ? 5.0f : 0.0f, 5.0f));
		if (ratio != 2.0f)
			corners = {{0, 0}, {90, 0}, {0, 60}, {90, 60}};
		cv::Mat out = warpImage(image, corners, ratio, info);
		EXPECT_EQ(out.size(), cv::Size(90, 90)) << ratio;
		EXPECT_FALSE(info.hasTransform) << ratio;
		EXPECT_FLOAT_EQ(info.scaleY, 1.5f);
	}
}

TEST(WarpImage, WildCornersStretch)
{
	cv::Mat image(30, 40, CV_8UC1, cv::Scalar(128));
	const float nan = std::nanf("");
	// The ratio of 3 passed below asks for a warp, so the corners alone cause the stretch. The
	// last list has one corner instead of four.
	for (std::vector<cv::Point2f> corners :
	     {std::vector<cv::Point2f>{{nan, 0}, {10, 0}, {0, 10}, {10, 10}},
	      std::vector<cv::Point2f>{{0, 0}, {1e9f, 0}, {0, 10}, {10, 10}},
	      // within what OpenCV can warp, but 20,000 x 20,000 of border for a 40 x 30 picture
	      std::vector<cv::Point2f>{{0, 0}, {20000, 0}, {0, 10}, {10, 10}}, std::vector<cv::Point2f>{{0, 0}}}) {
		QRInformation info;
		cv::Mat out = warpImage(image, corners, 3.0f, info);
		EXPECT_EQ(out.size(), cv::Size(40, 40));
		EXPECT_FALSE(info.hasTransform);
	}
	// The largest edge still warped: twice the sides' sum.
	QRInformation info;
	// The limit here is 2 x (40 + 30) = 140, and an edge of exactly that length is still accepted.
	EXPECT_EQ(warpImage(image, {{0, 0}, {140, 0}, {0, 10}, {10, 10}}, 3.0f, info).size(), cv::Size(140, 140));
	EXPECT_TRUE(info.hasTransform);
}

TEST(Morphology, BinarizeAndDilate)
{
	cv::Mat src(40, 40, CV_8UC1, cv::Scalar(200));
	src(cv::Rect(10, 10, 8, 8)).setTo(10); // narrower than the three dilations close
	src(cv::Rect(22, 0, 18, 40)).setTo(10);
	cv::Mat thresholded;
	cv::Mat plain = binarizeImageByOTSU(src, thresholded, 5, 3, 5, 1, false);
	// Without dilation the dark pixels are exactly those drawn: 64 in the square and 720 in the
	// band.
	EXPECT_EQ(cv::countNonZero(plain == 0), 64 + 18 * 40);
	cv::Mat closed = binarizeImageByOTSU(src, thresholded, 5, 3, 5, 1, true);
	// Bright pixels advance 6 from both sides, 12 in all, which covers the 8-pixel square. No dark
	// pixel is left there to grow back.
	EXPECT_EQ(closed.at<uchar>(14, 14), 255);
	// The band touches the right edge of the image, so bright pixels advance on it only from the
	// left: columns 22 to 25 turn bright and 26 stays dark.
	EXPECT_EQ(closed.at<uchar>(20, 35), 0); // the wide dark band loses 6 - 2 = 4 columns only
	EXPECT_EQ(closed.at<uchar>(20, 25), 255);
	EXPECT_EQ(closed.at<uchar>(20, 26), 0);
}
