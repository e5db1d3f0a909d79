// SPDX-License-Identifier: Apache-2.0
// Process called again and again on varied frames (real photos placed in camera frames and
// synthetic scenes of several sizes) with the CPU adapter and the trained models. Reports the
// resident memory after the checkpoint call and after the last; fails when they differ by a
// megabyte or more (not under a sanitizer, whose quarantine and shadow memory grow on their own).
// Usage: kx_soak [calls = 10000] [checkpoint = 1000]
#include "KXScanCode.h"
#include "KXHostPlatform.h"
#include "support/Scenes.h"

#include <opencv2/imgproc.hpp>
#ifdef KX_SOAK_PHOTOS
#include <opencv2/imgcodecs.hpp>
#endif

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kResidentChecked = false;
#else
constexpr bool kResidentChecked = true;
#endif

long ResidentKiB()
{
	std::ifstream statm("/proc/self/statm");
	long size = 0, resident = 0;
	statm >> size >> resident;
	return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A photo at the centre of a camera frame, scaled down when it would not fit.
cv::Mat InFrame(const cv::Mat& photo, cv::Size frame, uint8_t background)
{
	cv::Mat fitted = photo;
	double s = std::min({1.0, 0.8 * frame.width / photo.cols, 0.8 * frame.height / photo.rows});
	if (s < 1.0)
		cv::resize(photo, fitted, cv::Size(), s, s, cv::INTER_AREA);
	return kxtest::FrameWith(fitted, frame, (frame.width - fitted.cols) / 2, (frame.height - fitted.rows) / 2,
	                         background);
}

std::vector<cv::Mat> Frames()
{
	std::vector<cv::Mat> frames;
	const cv::Size sizes[] = {{1280, 720}, {640, 480}, {1920, 1080}, {333, 517}, {720, 1280}};
	std::mt19937 rng(7);
#ifdef KX_SOAK_PHOTOS
	for (const char* set : {"qrcode-2", "falsepositives-1", "datamatrix-1"}) {
		const fs::path dir = fs::path(KX_SHARED_TESTDATA) / "photos" / set;
		if (!fs::is_directory(dir))
			continue;
		std::vector<fs::path> photos;
		for (const auto& e : fs::directory_iterator(dir))
			if (e.path().extension() != ".txt")
				photos.push_back(e.path());
		std::sort(photos.begin(), photos.end());
		for (size_t i = 0; i < photos.size() && i < 40; ++i) {
			cv::Mat gray = cv::imread(photos[i].string(), cv::IMREAD_GRAYSCALE);
			if (!gray.empty())
				frames.push_back(InFrame(gray, sizes[i % 3], static_cast<uint8_t>(rng() % 256)));
		}
	}
#endif
	for (int i = 0; i < 30; ++i) {
		const cv::Size size = sizes[i % 5];
		const int side = 60 + static_cast<int>(rng() % 300);
		cv::Mat code = kxtest::RenderQr("soak " + std::to_string(i), std::min({side, size.width, size.height}));
		const int x = static_cast<int>(rng() % static_cast<unsigned>(size.width - code.cols + 1));
		const int y = static_cast<int>(rng() % static_cast<unsigned>(size.height - code.rows + 1));
		cv::Mat frame = kxtest::FrameWith(code, size, x, y, static_cast<uint8_t>(120 + rng() % 120));
		if (i % 3 == 0) { // a tilted view
			cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(x + code.cols / 2.f, y + code.rows / 2.f), 10.0 + i, 1.0);
			cv::warpAffine(frame, frame, m, frame.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
		}
		frames.push_back(frame);
	}
	cv::Mat noise(480, 640, CV_8UC1);
	cv::randu(noise, 0, 256);
	frames.push_back(noise);
	frames.push_back(cv::Mat(720, 1280, CV_8UC1, cv::Scalar(0)));
	frames.push_back(cv::Mat(1, 1, CV_8UC1, cv::Scalar(255)));
	return frames;
}

} // namespace

int main(int argc, char** argv)
{
	const long calls = argc > 1 ? atol(argv[1]) : 10000;
	const long checkpoint = argc > 2 ? atol(argv[2]) : 1000;
	if (calls < 1 || checkpoint < 1 || checkpoint > calls) {
		fprintf(stderr, "usage: %s [calls] [checkpoint <= calls]\n", argv[0]);
		return 2;
	}
	KXLogSetSink(KX_LOG_SINK_NONE, nullptr);
	cv::setNumThreads(1);
	const std::vector<cv::Mat> frames = Frames();

	KXScanCodeHandle handle = nullptr;
	if (Init(&handle) != 0) {
		fprintf(stderr, "Init failed: are the CPU adapter and the models staged beside the library (KXScanCode/vendor)?\n");
		DeInit(handle);
		return 1;
	}
	std::vector<uint8_t> picture(149020);
	std::vector<uint8_t> graphPicture(413950);
	long found = 0, decoded = 0, rssCheckpoint = 0;
	const auto start = std::chrono::steady_clock::now();
	for (long i = 1; i <= calls; ++i) {
		const cv::Mat& f = frames[static_cast<size_t>(i) % frames.size()];
		CodeInfoResult result{};
		PointLocationInfo location{};
		location.cloudPictureFlag = i % 5 == 0;
		location.cloudPicture = picture.data();
		if (Process(handle, f.data, f.cols, f.rows, 1, 1, &result, i % 2 ? &location : nullptr) == 0)
			++found;
		decoded += result.deCodeResultLen > 0;
		if (i % 10 == 0) { // the other entry point now and then
			int32_t cls = -1;
			Beta1thInfo info{};
			info.needPicture = 1;
			info.cloudPicture = graphPicture.data();
			GraphClassifyProcess(handle, f.data, f.cols, f.rows, 1, 1, &cls, &info);
		}
		if (i == checkpoint)
			rssCheckpoint = ResidentKiB();
		if (i % 1000 == 0)
			fprintf(stderr, "%ld calls, resident %ld KiB\n", i, ResidentKiB());
	}
	const long rssEnd = ResidentKiB();
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	DeInit(handle);

	const long growth = rssEnd - rssCheckpoint;
	printf("%ld Process calls on %zu frames in %.1f s (%.1f ms each): %ld found a code, %ld decoded\n", calls,
	       frames.size(), seconds, 1000.0 * seconds / static_cast<double>(calls), found, decoded);
	printf("resident after %ld calls: %ld KiB; after %ld: %ld KiB; difference %ld KiB\n", checkpoint, rssCheckpoint,
	       calls, rssEnd, growth);
	if (!kResidentChecked) {
		printf("resident memory not judged under a sanitizer\n");
		return 0;
	}
	return growth < 1024 ? 0 : 1;
}
