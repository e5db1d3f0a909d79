// SPDX-License-Identifier: Apache-2.0
#include "detection/CodeDetectGraph.h"
#include "foundation/Base64.h"
#include "engine/QRCodeManager.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

namespace {

// Recovers the pixels from the Base64 text in the buffer. The text length is computed from the
// picture size, one byte per pixel, so a wrong width or height reported by the export also makes
// the later size or byte comparison fail.
std::string Decoded(const std::vector<uint8_t>& buffer, int width, int height)
{
	int32_t n = 0;
	return CBase64().Decode(reinterpret_cast<const char*>(buffer.data()),
	                        static_cast<int32_t>(CBase64::EncodedLength(int64_t(width) * height)), n);
}

} // namespace

TEST(Export, PictureIsScaledToFit550)
{
	struct Case
	{
		int cols, rows, width, height;
	};
	// Sides are scaled by one factor and cut down to whole pixels: 640x480 gives 480 * 550 / 640 =
	// 412.5, so 412. A picture that already fits keeps its size and is never enlarged, as 1x1
	// shows.
	const Case cases[] = {{640, 480, 550, 412}, {550, 300, 550, 300}, {300, 1100, 150, 550}, {1, 1, 1, 1}};
	for (const auto& c : cases) {
		cv::Mat picture(c.rows, c.cols, CV_8UC1);
		cv::randu(picture, 0, 256);
		// Even a full 550x550 picture, 302500 bytes, takes 403336 Base64 characters, so the buffer
		// holds every case.
		std::vector<uint8_t> buffer(413950, 0);
		int32_t w = -1, h = -1;
		ASSERT_EQ(g_codeManager.getBase64Img(picture, buffer.data(), &w, &h), 0) << c.cols;
		EXPECT_EQ(w, c.width);
		EXPECT_EQ(h, c.height);
		// The export must match a bilinear resize to the byte; an unscaled picture must come back
		// unchanged.
		cv::Mat expected = picture;
		if (c.cols != c.width)
			cv::resize(picture, expected, cv::Size(c.width, c.height), 0, 0, cv::INTER_LINEAR);
		std::string bytes = Decoded(buffer, w, h);
		ASSERT_EQ(bytes.size(), expected.total());
		EXPECT_EQ(memcmp(bytes.data(), expected.data, bytes.size()), 0);
	}
}

TEST(Export, FailuresLeaveTheSize)
{
	kxtest::LogCapture log;
	cv::Mat picture(10, 10, CV_8UC1, cv::Scalar(1));
	// The -1 values outlast all three refused calls, which the checks at the end rely on.
	int32_t w = -1, h = -1;
	EXPECT_EQ(g_codeManager.getBase64Img(picture, nullptr, &w, &h), -1);
	// A null buffer is refused without a log message.
	EXPECT_TRUE(log.messages().empty());
	std::vector<uint8_t> buffer(64, 0);
	EXPECT_EQ(g_codeManager.getBase64Img(cv::Mat(), buffer.data(), &w, &h), -1);
	// So elongated that a side would scale to nothing.
	EXPECT_EQ(g_codeManager.getBase64Img(cv::Mat(1, 5000, CV_8UC1, cv::Scalar(1)), buffer.data(), &w, &h), -1);
	EXPECT_EQ(w, -1);
	EXPECT_EQ(h, -1);
}

TEST(Export, CloudPictureOfTheFirstRegion)
{
	struct Case
	{
		int cols, rows;
		int result, width, height;
	};
	// The width limit is 330: 331x200 gives 200 * 330 / 331 = 199.4, cut to 199. At 1000x2 the
	// height becomes 0.66, cut to 0, so the export is refused and the reported size stays 0x0.
	const Case cases[] = {{330, 200, 0, 330, 200}, {331, 200, 0, 330, 199}, {1000, 2, -1, 0, 0}, {20, 30, 0, 20, 30}};
	for (const auto& c : cases) {
		kxtest::LogCapture log;
		ImageResult region;
		region.image = cv::Mat(c.rows, c.cols, CV_8UC1);
		cv::randu(region.image, 0, 256);
		region.cropWidth = c.cols;
		region.cropHeight = c.rows;
		std::vector<uint8_t> buffer(149020, 0);
		CodePointLocationInfo location;
		location.cloudPictureFlag = 1;
		location.cloudPicture = buffer.data();
		EXPECT_EQ(CodeDetectGraph::ExportCloudPicture(region, location), c.result) << c.cols;
		EXPECT_EQ(location.cloudPictureWidth, c.width);
		EXPECT_EQ(location.cloudPictureHeight, c.height);
		if (c.result != 0) {
			EXPECT_TRUE(log.contains(6, "cant resize newWidth is 330, newHeight is 0"));
			// A refused export has no picture to decode.
			continue;
		}
		cv::Mat expected = region.image;
		if (c.width != c.cols)
			cv::resize(region.image, expected, cv::Size(c.width, c.height), 0, 0, cv::INTER_LINEAR);
		std::string bytes = Decoded(buffer, c.width, c.height);
		ASSERT_EQ(bytes.size(), expected.total());
		EXPECT_EQ(memcmp(bytes.data(), expected.data, bytes.size()), 0);
	}
}
