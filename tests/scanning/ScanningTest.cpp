// SPDX-License-Identifier: Apache-2.0
// Real photos, framed as a camera sees them, through Init and Process with the CPU adapter and
// the trained models: what the engine finds, classifies and decodes for real.
#include "KXScanCode.h"
#include "KXHostPlatform.h"
#include "support/PhotoReader.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string kPhotos = std::string(KX_SHARED_TESTDATA) + "/photos/";

std::string Expected(const std::string& photo)
{
	std::string path = kPhotos + photo.substr(0, photo.rfind('.')) + ".txt";
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// The photo at the centre of a plain 1280 x 720 frame, scaled down only if it does not fit.
cv::Mat Framed(const std::string& photo)
{
	cv::Mat image = kxtest::ReadGrayPhoto(kPhotos + photo);
	if (image.empty())
		return image;
	double s = std::min({1.0, 1280.0 / image.cols, 720.0 / image.rows});
	if (s < 1.0)
		cv::resize(image, image, cv::Size(), s, s, cv::INTER_AREA);
	cv::Mat frame(720, 1280, CV_8UC1, cv::Scalar(128));
	image.copyTo(frame(cv::Rect((1280 - image.cols) / 2, (720 - image.rows) / 2, image.cols, image.rows)));
	return frame;
}

class Scanning : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		KXLogSetSink(KX_LOG_SINK_NONE, nullptr);
		initResult = Init(&handle);
	}
	static void TearDownTestSuite() { DeInit(handle); }

	void SetUp() override
	{
		if (!std::ifstream(kPhotos + "qrcode-2/1.png"))
			GTEST_SKIP() << "no shared test photos";
		ASSERT_EQ(initResult, 0);
	}

	static KXScanCodeHandle handle;
	static int32_t initResult;
};

KXScanCodeHandle Scanning::handle = nullptr;
int32_t Scanning::initResult = -1;

} // namespace

TEST_F(Scanning, DecodesFramedQrPhotos)
{
	for (const char* photo : {"qrcode-2/9.png", "qrcode-2/10.png", "qrcode-2/15.webp", "qrcode-2/23.webp",
	                          "qrcode-2/qr-inv-2.webp", "qrcode-2/1.png"}) {
		cv::Mat frame = Framed(photo);
		ASSERT_FALSE(frame.empty()) << photo;
		CodeInfoResult result;
		memset(&result, 0, sizeof(result));
		PointLocationInfo location;
		memset(&location, 0, sizeof(location));
		EXPECT_EQ(Process(handle, frame.data, frame.cols, frame.rows, 1, 1, &result, &location), 0) << photo;
		EXPECT_EQ(result.codeFound, 1) << photo;
		EXPECT_EQ(result.codeType, 0) << photo;
		EXPECT_EQ(std::string(result.deCodeResult, static_cast<size_t>(result.deCodeResultLen)), Expected(photo)) << photo;
		EXPECT_EQ(std::string(location.codeType, location.codeTypeLen), "qrcode") << photo;
	}
}

// A floor under the whole set, so that a change anywhere on a frame's path (or another machine's
// arithmetic) that loses photos shows; 40 photos are read today, one of the two codes of 16.webp
// is read where its text names the other.
TEST_F(Scanning, ReadsMostOfTheQrPhotoSet)
{
	int correct = 0, wrong = 0, photos = 0;
	for (const auto& entry : std::filesystem::directory_iterator(kPhotos + "qrcode-2")) {
		const std::string ext = entry.path().extension().string();
		if (ext != ".png" && ext != ".webp" && ext != ".jpg")
			continue;
		const std::string photo = "qrcode-2/" + entry.path().filename().string();
		if (!std::ifstream(kPhotos + photo.substr(0, photo.rfind('.')) + ".txt"))
			continue;
		cv::Mat frame = Framed(photo);
		ASSERT_FALSE(frame.empty()) << photo;
		++photos;
		CodeInfoResult result;
		memset(&result, 0, sizeof(result));
		Process(handle, frame.data, frame.cols, frame.rows, 1, 1, &result, nullptr);
		if (result.deCodeResultLen == 0)
			continue;
		const bool same = std::string(result.deCodeResult, static_cast<size_t>(result.deCodeResultLen)) == Expected(photo);
		(same ? correct : wrong) += 1;
	}
	printf("qrcode-2: %d read, %d wrong, of %d photos\n", correct, wrong, photos);
	EXPECT_EQ(photos, 56);
	EXPECT_GE(correct, 40);
	EXPECT_LE(wrong, 1);
}

TEST_F(Scanning, PlainFrameHasNoCode)
{
	cv::Mat frame(720, 1280, CV_8UC1, cv::Scalar(128));
	CodeInfoResult result;
	memset(&result, 0, sizeof(result));
	EXPECT_EQ(Process(handle, frame.data, frame.cols, frame.rows, 1, 1, &result, nullptr), -1);
	EXPECT_EQ(result.codeFound, 0);
	EXPECT_EQ(result.deCodeResultLen, 0);
}
