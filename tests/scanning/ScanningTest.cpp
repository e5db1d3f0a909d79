// SPDX-License-Identifier: Apache-2.0
// Real photos, framed as a camera sees them, through Init and Process with the CPU adapter and
// the trained models: what the engine finds, classifies and decodes for real.
#include "KXScanCode.h"
#include "KXHostPlatform.h"
#include "support/PhotoReader.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
		EXPECT_EQ(std::string(result.deCodeResult, static_cast<size_t>(result.deCodeResultLen)), Expected(photo))
			<< photo;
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
		const bool same =
			std::string(result.deCodeResult, static_cast<size_t>(result.deCodeResultLen)) == Expected(photo);
		(same ? correct : wrong) += 1;
	}
	printf("qrcode-2: %d read, %d wrong, of %d photos\n", correct, wrong, photos);
	EXPECT_EQ(photos, 56);
	EXPECT_GE(correct, 40);
	EXPECT_LE(wrong, 1);
}

namespace {

// Every picture of a set that has one, framed.
std::vector<std::string> Photos(const std::string& set)
{
	std::vector<std::string> photos;
	for (const auto& entry : std::filesystem::directory_iterator(kPhotos + set)) {
		const std::string ext = entry.path().extension().string();
		if (ext == ".png" || ext == ".webp" || ext == ".jpg")
			photos.push_back(set + "/" + entry.path().filename().string());
	}
	std::sort(photos.begin(), photos.end());
	return photos;
}

bool HasText(const std::string& photo)
{
	return static_cast<bool>(std::ifstream(kPhotos + photo.substr(0, photo.rfind('.')) + ".txt"));
}

} // namespace

// Without options the extended scan is Process, byte for byte, on every kind of frame: photos read
// and missed, rectified and super-resolved, other symbologies, pictures without a code, a code too
// large for the frame and a plain frame. Only the times may differ.
TEST_F(Scanning, ExtendedWithoutOptionsIsProcess)
{
	std::vector<cv::Mat> frames;
	for (const std::string set : {"qrcode-2", "datamatrix-1", "falsepositives-1"})
		for (const std::string& photo : Photos(set)) {
			cv::Mat frame = Framed(photo);
			if (!frame.empty())
				frames.push_back(frame);
		}
	cv::Mat large = kxtest::ReadGrayPhoto(kPhotos + "qrcode-2/1.png");
	ASSERT_FALSE(large.empty());
	cv::resize(large, large, cv::Size(720, 720));
	frames.push_back(large);
	frames.push_back(cv::Mat(480, 640, CV_8UC1, cv::Scalar(128)));
	KXScanOptions off{};
	off.size = sizeof off;
	for (size_t i = 0; i < frames.size(); ++i) {
		const cv::Mat& f = frames[i];
		CodeInfoResult plain{}, none{}, cleared{};
		PointLocationInfo plainAt{}, noneAt{}, clearedAt{};
		const int32_t ret = Process(handle, f.data, f.cols, f.rows, 1, 1, &plain, &plainAt);
		EXPECT_EQ(ProcessExtended(handle, f.data, f.cols, f.rows, 1, 1, &none, &noneAt, nullptr, nullptr), ret) << i;
		EXPECT_EQ(ProcessExtended(handle, f.data, f.cols, f.rows, 1, 1, &cleared, &clearedAt, &off, nullptr), ret) << i;
		EXPECT_EQ(memcmp(&plain, &none, sizeof plain), 0) << i;
		EXPECT_EQ(memcmp(&plain, &cleared, sizeof plain), 0) << i;
		for (PointLocationInfo* l : {&plainAt, &noneAt, &clearedAt})
			l->detectTime = l->decodeTime = l->decodeTime2 = 0;
		EXPECT_EQ(memcmp(&plainAt, &noneAt, sizeof plainAt), 0) << i;
		EXPECT_EQ(memcmp(&plainAt, &clearedAt, sizeof plainAt), 0) << i;
	}
	EXPECT_GT(frames.size(), 100u);
}

// Floors under what the extended scan with every option reads of each set (today: 50 of the QR
// photos, 24 Data Matrix, 20 Aztec, 13 PDF417), and no text from the pictures without a code.
TEST_F(Scanning, ExtendedReadsTheSetsWithEveryOption)
{
	const struct
	{
		const char* set;
		int atLeast, wrongAtMost;
	} sets[] = {{"qrcode-2", 48, 0},
	            {"datamatrix-1", 22, 1},
	            {"aztec-1", 18, 1},
	            {"pdf417-1", 12, 1},
	            {"falsepositives-1", 0, 0}};
	std::vector<char> text(16384);
	KXScanOptions all{};
	all.size = sizeof all;
	all.flags = KX_SCAN_ALL;
	all.text = text.data();
	all.textCapacity = static_cast<int32_t>(text.size());
	for (const auto& s : sets) {
		int correct = 0, wrong = 0;
		for (const std::string& photo : Photos(s.set)) {
			cv::Mat frame = Framed(photo);
			if (frame.empty())
				continue;
			CodeInfoResult result{};
			KXScanReport report{};
			report.size = sizeof report;
			ProcessExtended(handle, frame.data, frame.cols, frame.rows, 1, 1, &result, nullptr, &all, &report);
			if (report.textWritten == 0)
				continue;
			const std::string read(text.data(), static_cast<size_t>(report.textLength));
			(HasText(photo) && read == Expected(photo) ? correct : wrong) += 1;
		}
		printf("%s: %d read, %d wrong\n", s.set, correct, wrong);
		EXPECT_GE(correct, s.atLeast) << s.set;
		EXPECT_LE(wrong, s.wrongAtMost) << s.set;
	}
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
