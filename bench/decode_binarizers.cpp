// SPDX-License-Identifier: Apache-2.0
// Each binarizer of the decode layer on camera-sized gray images, beside a plain copy of the same bytes.
#include "decode/AdaptiveThresholdMeanBinarizer.h"
#include "decode/FastWindowBinarizer.h"
#include "decode/GlobalHistogramBinarizerEx.h"
#include "decode/ImgSource.h"
#include "decode/SimpleAdaptiveBinarizer.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

using namespace ZXing;

namespace {

// A QR code under a light gradient with sensor noise, filling a third of the frame.
cv::Mat Frame(int width, int height)
{
	cv::Mat frame(height, width, CV_8UC1);
	// The seed is fixed, so for a given size Copy and each Binarize instance work on identical
	// pixels.
	std::mt19937 rng(1);
	std::normal_distribution<float> noise(0.f, 6.f);
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
			frame.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(90 + 120.f * x / width + noise(rng));
	BitMatrix bits = MultiFormatWriter(BarcodeFormat::QRCode).setMargin(0).encode("benchmark frame", 0, 0);
	// With no margin and a requested size of 0 x 0 the writer gives one pixel per module, so
	// bits.width() is the module count. The division rounds down: a 21-module symbol at height 480
	// has side 160 and cell 7, and so spans 147 pixels. A frame too low for one pixel per module
	// gets cell 0 and no code at all.
	const int side = height / 3, cell = side / bits.width();
	// Dark modules are scaled rather than painted flat, so gradient and noise stay visible in
	// them: a pixel of 200 becomes 50.
	for (int y = 0; y < bits.height() * cell; ++y)
		for (int x = 0; x < bits.width() * cell; ++x)
			if (bits.get(x / cell, y / cell))
				frame.at<uint8_t>(height / 3 + y, width / 3 + x) /= 4;
	return frame;
}

double CopyMegapixelsPerSecond(const cv::Mat& frame)
{
	// One byte per pixel, and a matrix that allocated its own memory has no gaps between rows, so
	// a single memcpy covers the frame.
	std::vector<uint8_t> dst(frame.total());
	const int rounds = 200;
	auto start = std::chrono::steady_clock::now();
	for (int i = 0; i < rounds; ++i) {
		memcpy(dst.data(), frame.data, dst.size());
		// These two calls make the compiler treat the copy as observed; without them it could drop
		// the memcpy.
		benchmark::DoNotOptimize(dst.data());
		benchmark::ClobberMemory();
	}
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	return rounds * frame.total() / seconds / 1e6;
}

template <class B>
void Binarize(benchmark::State& state)
{
	const cv::Mat frame = Frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
	Ref<LuminanceSource> source = ImgSource::create(frame.data, frame.cols, frame.rows);
	for (auto _ : state) {
		// A binarizer binarizes once, so every round builds a new one, as the driver does per layer.
		Ref<B> binarizer(new B(source));
		ErrorHandler e;
		Ref<BitMatrixEx> matrix = binarizer->getBlackMatrix(e);
		benchmark::DoNotOptimize(matrix.object_);
	}
	// Pixels of all iterations together; kIsRate then divides by the elapsed time, which turns the
	// counter into megapixels per second.
	const double pixels = static_cast<double>(frame.total()) * state.iterations();
	state.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
	// Runs after the state loop, so its 200 copies are not part of the measured time.
	state.counters["copy_MP/s"] = CopyMegapixelsPerSecond(frame);
}

void Copy(benchmark::State& state)
{
	const cv::Mat frame = Frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
	std::vector<uint8_t> dst(frame.total());
	for (auto _ : state) {
		memcpy(dst.data(), frame.data, dst.size());
		benchmark::DoNotOptimize(dst.data());
		benchmark::ClobberMemory();
	}
	state.counters["MP/s"] =
		benchmark::Counter(static_cast<double>(frame.total()) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void Sizes(benchmark::internal::Benchmark* b)
{
	b->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(Copy)->Apply(Sizes);
BENCHMARK_TEMPLATE(Binarize, FastWindowBinarizer)->Apply(Sizes);
BENCHMARK_TEMPLATE(Binarize, SimpleAdaptiveBinarizer)->Apply(Sizes);
BENCHMARK_TEMPLATE(Binarize, AdaptiveThresholdMeanBinarizer)->Apply(Sizes);
BENCHMARK_TEMPLATE(Binarize, GlobalHistogramBinarizerEx)->Apply(Sizes);
