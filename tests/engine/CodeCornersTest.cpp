// SPDX-License-Identifier: Apache-2.0
// A QR region read in its crop warped to the corners the code's own finder patterns give.
#include "engine/extended/CodeCorners.h"

#include "engine/extended/ScanHints.h"
#include "support/Symbols.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

using namespace kxtest;

namespace {

// A code seen at a slant, its true corners (the symbol without its quiet zone) in the crop.
cv::Mat Slanted(const std::string& text, cv::Point2f corners[4])
{
	const int module = 6, quiet = 4;
	const cv::Mat symbol = RenderSymbol(ZXing::BarcodeFormat::QRCode, text, module, quiet);
	const float q = float(module * quiet), n = float(symbol.cols) - 2 * q;
	const cv::Point2f from[4] = {{q, q}, {q + n, q}, {q + n, q + n}, {q, q + n}};
	const cv::Point2f to[4] = {{40, 30}, {190, 55}, {175, 215}, {30, 180}};
	cv::Mat crop;
	cv::warpPerspective(symbol, crop, cv::getPerspectiveTransform(from, to), cv::Size(230, 250), cv::INTER_LINEAR,
	                    cv::BORDER_CONSTANT, cv::Scalar(255));
	std::copy(to, to + 4, corners);
	return crop;
}

} // namespace

// The text, and the corners of the read mapped back into the frame through the crop's place.
TEST(CodeCorners, ReadsTheCodeWhereItsFinderPatternsPutIt)
{
	cv::Point2f truth[4];
	kx::RegionHistory history;
	history.detected = Slanted("corners of its own", truth);
	history.detectedToFrame = kx::Translation(300, 100);
	kx::DecodedText text;
	kx::Homography map;
	cv::Mat image;
	ASSERT_TRUE(kx::ReadAtCodeCorners(history, kx::QrHints(), text, map, &image));
	EXPECT_EQ(text.text, "corners of its own");
	// An upright square with a quiet zone of four modules around the code.
	EXPECT_EQ(image.cols, image.rows);
	cv::Point2f read[4];
	kx::MapCorners(map, text.corners, read);
	for (int i = 0; i < 4; ++i)
		EXPECT_LT(cv::norm(read[i] - (truth[i] + cv::Point2f(300, 100))), 4.0) << "corner " << i;
}

// No finder patterns, no read: a crop of texture, an empty crop, a colour one.
TEST(CodeCorners, NothingWithoutACode)
{
	cv::Mat texture(200, 200, CV_8UC1);
	cv::randu(texture, 0, 255);
	const cv::Mat crops[] = {texture, cv::Mat(), cv::Mat(120, 120, CV_8UC3, cv::Scalar(0, 0, 0))};
	for (const cv::Mat& crop : crops) {
		kx::RegionHistory history;
		history.detected = crop;
		kx::DecodedText text;
		kx::Homography map;
		EXPECT_FALSE(kx::ReadAtCodeCorners(history, kx::QrHints(), text, map));
	}
}
