// SPDX-License-Identifier: Apache-2.0
// The adapter's own backends (XNNPACK, oneDNN) against OpenCV's dnn on the four staged models, and
// everything they refuse: other operators, attributes and shapes, damaged graphs, unknown names.
#include "AdapterHarness.h"
#include "support/Scenes.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <thread>

using kxtest::LoadRecords;
using kxtest::LoadedSession;
using kxtest::TensorDecl;

namespace {

using kxtest::ScopedBackend;

bool Available(const char* backend)
{
	return kxtest::BackendAvailable(backend);
}

// A camera-like frame: a QR code on a shaded background with fine noise.
cv::Mat Scene()
{
	cv::Mat frame =
		kxtest::FrameWith(kxtest::RenderQr("adapter backends agree", 180), cv::Size(640, 480), 330, 150, 170);
	cv::Mat noise(frame.size(), CV_8U);
	cv::RNG rng(7);
	rng.fill(noise, cv::RNG::UNIFORM, 0, 24);
	for (int y = 0; y < frame.rows; ++y)
		for (int x = 0; x < frame.cols; ++x)
			frame.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(frame.at<uint8_t>(y, x) * (0.6 + 0.4 * x / 640.0)
			                                                     + noise.at<uint8_t>(y, x) - 12);
	return frame;
}

// The model's input bytes cut or scaled from the scene as the engine would feed them.
cv::Mat InputFor(const kx::net::Geometry& net, const cv::Mat& scene, int variant)
{
	const int h = net.input.h, w = net.input.w;
	if (h == scene.rows && w == scene.cols)
		return variant == 0 ? scene : 255 - scene;
	if (&net == &kx::net::kGraphClassity) { // the whole picture, scaled
		cv::Mat small;
		cv::resize(scene, small, cv::Size(w, h), 0, 0, cv::INTER_AREA);
		return variant == 0 ? small : 255 - small;
	}
	// A region: a corner of the code with its finder pattern, or the whole code shrunk.
	cv::Mat patch;
	if (variant == 0)
		patch = scene(cv::Rect(330, 150, w, h)).clone();
	else
		cv::resize(scene(cv::Rect(320, 140, 200, 200)), patch, cv::Size(w, h), 0, 0, cv::INTER_AREA);
	return patch;
}

std::vector<std::vector<uint8_t>> RunOn(const kx::net::Geometry& net, const std::string& bytes, const cv::Mat& input,
                                        const char* backend, int threads)
{
	ScopedBackend use(backend, threads);
	LoadedSession s(net, bytes);
	EXPECT_TRUE(s.ok()) << net.modelName << " on " << backend;
	if (!s.ok())
		return {};
	EXPECT_TRUE(input.isContinuous());
	std::copy(input.data, input.data + input.total(), s.input());
	EXPECT_EQ(s.run(), 0) << net.modelName << " on " << backend;
	std::vector<std::vector<uint8_t>> out;
	for (int32_t i = 0; i < net.outputCount; ++i)
		out.emplace_back(s.output(size_t(i)), s.output(size_t(i)) + net.outputs[i].Elements());
	return out;
}

using kxtest::Fixture;

} // namespace

// Every output byte within one quantization step of OpenCV's, on every staged model, for 1 and 4
// threads: a wrong weight layout, padding or fused operation moves far more than one step.
TEST(CpuAdapterBackends, AgreeWithOpenCvOnTheStagedModels)
{
	const cv::Mat scene = Scene();
	for (const char* backend : {"xnnpack", "onednn"}) {
		// XNNPACK is always built; oneDNN only where libdnnl-dev (and OpenMP) was found.
		if (!Available(backend)) {
			EXPECT_STRNE(backend, "xnnpack") << "the xnnpack backend is missing";
			continue;
		}
		// The float graphs of the staged 8-bit files: the 8-bit path is QuantizedModels' and
		// RecordedOutputs' to check.
		for (const kx::net::Geometry* net : kx::net::kNetworks) {
			const std::string bytes = kxtest::FloatBytes(*net);
			ASSERT_FALSE(bytes.empty()) << net->file;
			for (int variant = 0; variant < 2; ++variant) {
				const cv::Mat input = InputFor(*net, scene, variant);
				const auto expected = RunOn(*net, bytes, input, "opencv", 1);
				for (int threads : {1, 4}) {
					const auto got = RunOn(*net, bytes, input, backend, threads);
					ASSERT_EQ(got.size(), expected.size()) << net->modelName;
					for (size_t o = 0; o < got.size(); ++o) {
						size_t off = 0, distinct = 0;
						for (size_t i = 0; i < got[o].size(); ++i) {
							off += std::abs(int(got[o][i]) - int(expected[o][i])) > 1;
							distinct += got[o][i] != got[o][0];
						}
						EXPECT_EQ(off, 0u) << backend << " " << net->modelName << " output " << o << " variant "
										   << variant << " threads " << threads;
						EXPECT_GT(distinct, 0u) << "a flat output shows nothing: " << net->modelName << " output " << o;
					}
				}
			}
		}
	}
}

// A graph with something the own backends do not run is refused at load, with the reason; OpenCV's
// backend is not asked (it runs some of these).
TEST(CpuAdapterBackends, RefuseWhatTheyDoNotRun)
{
	const struct
	{
		const char* file;
		std::vector<int32_t> outNhwc;
		const char* reason;
	} cases[] = {
		{"maxPool", {1, 2, 3, 1}, "operator MaxPool is not supported"},
		{"linearResize", {1, 4, 6, 1}, "only nearest-neighbour"},
		{"resizeBySizes", {1, 4, 6, 1}, "no sizes input"},
		{"thirdScale", {1, 3, 4, 1}, "whole scale factors"},
		{"broadcastAdd", {1, 2, 3, 1}, "no broadcasting"},
		{"groupedConv", {1, 2, 3, 2}, "grouped convolutions"},
		{"autoPad", {1, 2, 3, 1}, "attribute auto_pad"},
		{"convOutputPadding", {1, 5, 7, 1}, "out of the supported range"},
		{"computedWeights", {1, 1, 1, 1}, "weights are not a constant"},
		{"wideFlatten", {1, 1, 1, 1}, "only flattening"},
		{"gemmAlpha", {1, 1, 1, 1}, "attribute alpha"},
		{"float16Weights", {1, 2, 3, 1}, "weights are not a constant 4-D float tensor"},
		{"hugeIntermediate", {1, 512, 768, 1}, "more than 2^24 values"}, // 8192 x 12288 on the way
	};
	for (const char* backend : {"xnnpack", "onednn"}) {
		if (!Available(backend))
			continue;
		for (const auto& c : cases) {
			const std::string bytes = Fixture(std::string("refuse/") + c.file + ".bin");
			ASSERT_FALSE(bytes.empty()) << c.file;
			ScopedBackend use(backend);
			LoadRecords records(c.file, bytes, {{"x", {1, 2, 3, 1}}},
			                    {{"y", {c.outNhwc[0], c.outNhwc[1], c.outNhwc[2], c.outNhwc[3]}}});
			NNModelManager* m = NNModelManagerCreateWithConfig(nullptr);
			ASSERT_NE(m, nullptr);
			testing::internal::CaptureStderr();
			EXPECT_EQ(NNModelLoadFromBuffer(m, &records.config, 1), -1) << backend << " " << c.file;
			const std::string err = testing::internal::GetCapturedStderr();
			EXPECT_NE(err.find("PmNNAdapter: model " + std::string(c.file) + " refused: " + backend + " backend: "),
			          std::string::npos)
				<< err;
			EXPECT_NE(err.find(c.reason), std::string::npos) << backend << " " << c.file << ": " << err;
			NNModelManagerDestroy(m);
		}
	}
}

// The graph cut short anywhere (the container's sizes fixed up): refused or, where the cut only
// dropped what the backends ignore, the same results. Never a crash or a read past the bytes.
TEST(CpuAdapterBackends, GraphCutAnywhere)
{
	const std::string full = Fixture("tinyPair.bin");
	ASSERT_FALSE(full.empty());
	const size_t header = 56 + 3 * 56;
	const std::vector<TensorDecl> in = {{"x", {1, 2, 3, 1}}}, out = {{"y", {1, 2, 3, 2}}, {"z", {1, 2, 3, 3}}};
	for (const char* backend : {"xnnpack", "onednn"}) {
		if (!Available(backend))
			continue;
		ScopedBackend use(backend);
		size_t loaded = 0;
		for (size_t keep = 0; keep < full.size() - header; ++keep) {
			std::string bytes = full.substr(0, header + keep);
			for (int i = 0; i < 4; ++i)
				bytes[52 + i] = char((keep >> (8 * i)) & 0xff);
			testing::internal::CaptureStderr();
			LoadedSession s("tinyPair", bytes, in, out);
			const std::string err = testing::internal::GetCapturedStderr();
			if (!s.ok()) {
				EXPECT_NE(err.find("PmNNAdapter: "), std::string::npos) << keep;
				continue;
			}
			++loaded;
			for (int i = 0; i < 6; ++i)
				s.input()[i] = uint8_t(20 + 7 * i);
			ASSERT_EQ(s.run(), 0);
			EXPECT_EQ(s.output(1)[3], 17) << keep; // 2 * (27 - 10) * 0.5
		}
		EXPECT_LT(loaded, 40u) << "only cuts in the trailing fields load";
	}
}

TEST(CpuAdapterBackends, UnknownBackendNameIsRefused)
{
	for (const char* name : {"xnnpack2", "OpenCV", " opencv"}) {
		ScopedBackend use(name);
		testing::internal::CaptureStderr();
		EXPECT_EQ(NNModelManagerCreateWithConfig(nullptr), nullptr) << name;
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find("PmNNAdapter: NNModelManagerCreateWithConfig: KX_ADAPTER_BACKEND="), std::string::npos)
			<< err;
		const std::string offered = Available("onednn") ? "(xnnpack, onednn, opencv)" : "(xnnpack, opencv)";
		EXPECT_NE(err.find(" is not an available backend " + offered + "\n"), std::string::npos) << err;
	}
	for (const char* name : {"", "xnnpack", "opencv"}) {
		ScopedBackend use(name);
		NNModelManager* m = NNModelManagerCreateWithConfig(nullptr);
		EXPECT_NE(m, nullptr) << name;
		NNModelManagerDestroy(m);
	}
}

namespace {

size_t ThreadsOfThisProcess()
{
	DIR* dir = opendir("/proc/self/task");
	if (dir == nullptr)
		return 0;
	size_t count = 0;
	while (const dirent* entry = readdir(dir))
		count += entry->d_name[0] != '.';
	closedir(dir);
	return count;
}

// The count once it settles at want: a joined thread can linger in /proc/self/task for a moment
// after pthread_join returns. Gives the last count after a few seconds without it.
size_t ThreadsSettlingAt(size_t want)
{
	size_t count = ThreadsOfThisProcess();
	for (int i = 0; i < 500 && count != want; ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		count = ThreadsOfThisProcess();
	}
	return count;
}

} // namespace

// KX_ADAPTER_THREADS=n gives the XNNPACK backend's manager a pool of n - 1 workers (the caller
// runs too), gone with the manager; unset, the networks run on the calling thread alone.
TEST(CpuAdapterBackends, XnnpackPoolFollowsThreadCount)
{
	const size_t before = ThreadsOfThisProcess();
	ASSERT_GT(before, 0u);
	for (int threads : {3, 1}) {
		ScopedBackend use("xnnpack", threads);
		NNModelManager* m = NNModelManagerCreateWithConfig(nullptr);
		ASSERT_NE(m, nullptr);
		EXPECT_EQ(ThreadsSettlingAt(before + size_t(threads - 1)), before + size_t(threads - 1)) << threads;
		NNModelManagerDestroy(m);
		EXPECT_EQ(ThreadsSettlingAt(before), before) << threads;
	}
	setenv("KX_ADAPTER_BACKEND", "xnnpack", 1);
	unsetenv("KX_ADAPTER_THREADS");
	NNModelManager* m = NNModelManagerCreateWithConfig(nullptr);
	unsetenv("KX_ADAPTER_BACKEND");
	EXPECT_EQ(ThreadsSettlingAt(before), before);
	NNModelManagerDestroy(m);
}

// Unset or empty, KX_ADAPTER_BACKEND leaves the choice to the processor's architecture: oneDNN on
// x86-64 where it was built, XNNPACK elsewhere. A refusal of the lowering names the one chosen.
TEST(CpuAdapterBackends, DefaultFollowsTheArchitecture)
{
#if defined(__x86_64__)
	const std::string expected = Available("onednn") ? "onednn" : "xnnpack";
#else
	const std::string expected = "xnnpack";
#endif
	const std::string bytes = Fixture("refuse/maxPool.bin");
	ASSERT_FALSE(bytes.empty());
	for (bool empty : {false, true}) {
		if (empty)
			setenv("KX_ADAPTER_BACKEND", "", 1);
		LoadRecords records("maxPool", bytes, {{"x", {1, 2, 3, 1}}}, {{"y", {1, 2, 3, 1}}});
		NNModelManager* m = NNModelManagerCreateWithConfig(nullptr);
		ASSERT_NE(m, nullptr);
		testing::internal::CaptureStderr();
		EXPECT_EQ(NNModelLoadFromBuffer(m, &records.config, 1), -1);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find("refused: " + expected + " backend: MaxPool node"), std::string::npos) << err;
		NNModelManagerDestroy(m);
		unsetenv("KX_ADAPTER_BACKEND");
	}
}
