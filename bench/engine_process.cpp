// SPDX-License-Identifier: Apache-2.0
// One Process call on 1080p and 720p frames with the scriptable adapter in place of the networks,
// so the figure is the engine's own work; the engine's stage timings are reported as counters.
#include "KXScanCode.h"
#include "KXHostPlatform.h"
#include "support/Scenes.h"
#include "support/TempDir.h"
#include "testadapter/TestAdapter.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// The engine's "SYNC_DDK_TIME , <label>  : <ms>ms" lines, summed per label.
struct StageTimes
{
	std::mutex lock;
	std::map<std::string, double> total;
} gStages;

void OnLog(int, const char*, const char* message, void*)
{
	const char* prefix = "SYNC_DDK_TIME , ";
	const char* p = strstr(message, prefix);
	if (!p)
		return;
	p += strlen(prefix);
	const char* sep = strstr(p, "  : ");
	if (!sep)
		return;
	std::lock_guard<std::mutex> guard(gStages.lock);
	gStages.total[std::string(p, sep)] += atof(sep + 4);
}

void BM_Process(benchmark::State& state)
{
	cv::Size size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
	int side = size.height / 3;
	cv::Mat code = kxtest::RenderQr("https://example.com/bench", side);
	int x = (size.width - code.cols) / 2, y = (size.height - code.rows) / 2;
	cv::Mat frame = kxtest::FrameWith(code, size, x, y);
	auto heads = kxtest::DetectorBytes(cv::Rect(x, y, code.cols, code.rows), size);
	for (int i = 0; i < 3; ++i)
		kxtest::adapter::SetOutput("codeDetect", i, heads[static_cast<size_t>(i)]);
	kxtest::adapter::SetOutput("codeClassity", 0, kxtest::ClassBytes(0));

	KXScanCodeHandle handle = nullptr;
	if (Init(&handle) != 0) {
		state.SkipWithError("Init failed");
		return;
	}
	{
		std::lock_guard<std::mutex> guard(gStages.lock);
		gStages.total.clear();
	}
	CodeInfoResult result{};
	for (auto _ : state) {
		int ret = Process(handle, frame.data, frame.cols, frame.rows, 1, 1, &result, nullptr);
		benchmark::DoNotOptimize(ret);
	}
	DeInit(handle);
	std::lock_guard<std::mutex> guard(gStages.lock);
	for (const auto& [label, ms] : gStages.total)
		state.counters[label] = benchmark::Counter(ms / static_cast<double>(state.iterations()));
	state.counters["decoded"] = result.deCodeResultLen > 0 ? 1 : 0;
}

BENCHMARK(BM_Process)->Args({1920, 1080})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
	// The stage timings are debug messages: open the gate, which the library decides when it loads,
	// by starting again with a properties file.
	if (!getenv("KX_PROPERTIES_FILE")) {
		std::string props =
			(std::filesystem::temp_directory_path() / ("kx-bench-" + std::to_string(getpid()) + ".prop")).string();
		std::ofstream(props) << "persist.sys.Velta.debug.on=1\nro.logsystem.usertype=3\n";
		setenv("KX_PROPERTIES_FILE", props.c_str(), 1);
		execv("/proc/self/exe", argv);
		return 1;
	}
	kxtest::TempDir vendor;
	kxtest::adapter::StageVendorRoot(vendor.path(), true);
	setenv("KX_VENDOR_ROOT", vendor.path().c_str(), 1);
	KXLogSetCallback(OnLog, nullptr);
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
