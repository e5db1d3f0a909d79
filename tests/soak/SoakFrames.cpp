// SPDX-License-Identifier: Apache-2.0
#include "SoakFrames.h"

#include "support/Pbm.h"
#include "support/Scenes.h"

#include <opencv2/imgproc.hpp>
#ifdef KX_SOAK_PHOTOS
#include <opencv2/imgcodecs.hpp>
#endif

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace kxsoak {

namespace {

// A photo at the centre of a camera frame, scaled down when it would not fit.
cv::Mat InFrame(const cv::Mat& photo, cv::Size frame, uint8_t background)
{
	cv::Mat fitted = photo;
	// The photo takes up at most 0.8 of either side and is never enlarged. A 2000 x 1000 photo in
	// a 1280 x 720 frame gets min(1, 0.512, 0.576) = 0.512, so it becomes 1024 x 512 and sits at
	// (128, 104).
	double s = std::min({1.0, 0.8 * frame.width / photo.cols, 0.8 * frame.height / photo.rows});
	if (s < 1.0)
		cv::resize(photo, fitted, cv::Size(), s, s, cv::INTER_AREA);
	return kxtest::FrameWith(fitted, frame, (frame.width - fitted.cols) / 2, (frame.height - fitted.rows) / 2,
	                         background);
}

} // namespace

cv::Mat AbortFrame()
{
	return InFrame(kxtest::ReadPbm(kxtest::LibraryAbortPbm()), cv::Size(640, 480), 255);
}

std::vector<cv::Mat> Frames()
{
	std::vector<cv::Mat> frames;
	const cv::Size sizes[] = {{1280, 720}, {640, 480}, {1920, 1080}, {333, 517}, {720, 1280}};
	// The fixed seed repeats the same draws in each run. Photos draw from it first, so a change in
	// their number shifts the synthetic scenes as well.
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
		// Directory order is unspecified; sorting fixes which 40 files are taken and which size
		// and background each one gets.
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
		// The added one lets the code touch the far edge and keeps the divisor at 1 when the code
		// is as wide as the frame.
		const int x = static_cast<int>(rng() % static_cast<unsigned>(size.width - code.cols + 1));
		const int y = static_cast<int>(rng() % static_cast<unsigned>(size.height - code.rows + 1));
		cv::Mat frame = kxtest::FrameWith(code, size, x, y, static_cast<uint8_t>(120 + rng() % 120));
		if (i % 3 == 0) { // a tilted view
			// Turned about the code's own centre, from 10 degrees at i = 0 to 37 at i = 27.
			cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(x + code.cols / 2.f, y + code.rows / 2.f), 10.0 + i, 1.0);
			cv::warpAffine(frame, frame, m, frame.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
		}
		frames.push_back(frame);
	}
	cv::Mat noise(480, 640, CV_8UC1);
	cv::randu(noise, 0, 256);
	frames.push_back(noise);
	frames.push_back(cv::Mat(720, 1280, CV_8UC1, cv::Scalar(0)));
	// The smallest possible picture, a single white pixel.
	frames.push_back(cv::Mat(1, 1, CV_8UC1, cv::Scalar(255)));
	return frames;
}

} // namespace kxsoak
