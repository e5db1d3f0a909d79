// SPDX-License-Identifier: Apache-2.0
// Detector output decoding on crafted outputs: the worst case (every cell above the score
// threshold, no two boxes overlapping) and a typical frame (a few hundred cells around codes).
#include "detection/CodeDetectPostprocesCalculator.h"
#include "KXHostPlatform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kOutputSize = 37800;

struct Head
{
	int offset, rows, cols, stride;
};
constexpr Head kHeads[3] = {{0, 60, 80, 8}, {28800, 30, 40, 16}, {36000, 15, 20, 32}};

void SetCell(std::vector<float>& out, const Head& h, int r, int c, float half, float score)
{
	float* cell = &out[h.offset + (r * h.cols + c) * 6];
	cell[0] = cell[1] = cell[2] = cell[3] = std::log(half);
	cell[4] = score;
}

std::vector<float> Blank()
{
	std::vector<float> out(kOutputSize, 0.0f);
	for (int i = 4; i < kOutputSize; i += 6)
		out[i] = -10.0f;
	return out;
}

// All 6,300 cells pass; 2 x 2 boxes on the three grids never touch, so suppression
// compares every pair. equalScores also makes the sort's partitions one-sided.
std::vector<float> WorstCase(bool equalScores)
{
	std::vector<float> out = Blank();
	std::mt19937 rng(1);
	std::uniform_real_distribution<float> score(-0.8f, 4.0f);
	for (const Head& h : kHeads)
		for (int r = 0; r < h.rows; ++r)
			for (int c = 0; c < h.cols; ++c)
				SetCell(out, h, r, c, 1.0f, equalScores ? 1.0f : score(rng));
	return out;
}

// Cells around three codes fire with boxes about the codes' size, as a detector's do.
std::vector<float> Typical()
{
	std::vector<float> out = Blank();
	std::mt19937 rng(2);
	std::uniform_real_distribution<float> score(-0.8f, 3.0f);
	const int centres[3][2] = {{320, 240}, {150, 120}, {500, 380}};
	for (const auto& centre : centres)
		for (const Head& h : kHeads)
			for (int r = 0; r < h.rows; ++r)
				for (int c = 0; c < h.cols; ++c) {
					const float cx = float(h.stride / 2 + c * h.stride), cy = float(h.stride / 2 + r * h.stride);
					if (std::abs(cx - centre[0]) < 40 && std::abs(cy - centre[1]) < 40)
						SetCell(out, h, r, c, 45.0f, score(rng));
				}
	return out;
}

void Run(benchmark::State& state, const std::vector<float>& source)
{
	KXLogSetSink(KX_LOG_SINK_NONE, nullptr);
	cv::Mat frame(1080, 1920, CV_8UC1, cv::Scalar(128));
	int candidates = 0;
	for (size_t i = 4; i < source.size(); i += 6)
		candidates += source[i] >= -0.8473f;
	for (auto _ : state) {
		float* output = new float[kOutputSize];
		std::memcpy(output, source.data(), sizeof(float) * kOutputSize);
		std::vector<cv::Rect_<int>> boxes, zoomBoxes;
		std::vector<cv::Mat> crops;
		std::vector<ImageResult> regions;
		CodeDetectPostprocesCalculator calc;
		benchmark::DoNotOptimize(
			calc.PostProcess(frame, frame.cols, frame.rows, output, boxes, zoomBoxes, crops, regions, true));
	}
	state.counters["candidates"] = candidates;
}

void BM_PostProcessWorstCase(benchmark::State& state)
{
	Run(state, WorstCase(false));
}

void BM_PostProcessWorstCaseEqualScores(benchmark::State& state)
{
	Run(state, WorstCase(true));
}

void BM_PostProcessTypical(benchmark::State& state)
{
	Run(state, Typical());
}

} // namespace

BENCHMARK(BM_PostProcessWorstCase)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PostProcessWorstCaseEqualScores)
	->Unit(benchmark::kMillisecond)
	->Repetitions(5)
	->ReportAggregatesOnly(true);
BENCHMARK(BM_PostProcessTypical)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
