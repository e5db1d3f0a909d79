// SPDX-License-Identifier: Apache-2.0
// Running the tiny fixtures: input dequantization, output quantization and (N, H, W, C) order.
#include "AdapterHarness.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>

using kxtest::LoadedSession;
using kxtest::TensorDecl;

namespace {

std::string Fixture(const char* name)
{
	return kxtest::ReadBytes(std::string(KX_TEST_SOURCE_DIR) + "/fixtures/" + name);
}

const std::vector<TensorDecl> kPairIn = {{"x", {1, 2, 3, 1}}};
const std::vector<TensorDecl> kPairOut = {{"y", {1, 2, 3, 2}}, {"z", {1, 2, 3, 3}}};

int Quantize(double v, double scale, int offset)
{
	double q = std::round(v / scale) - offset;
	return q < 0 ? 0 : q > 255 ? 255 : int(q);
}

} // namespace

TEST(CpuAdapter, StagedLibraryExportsTheEightFunctions)
{
	void* lib = dlopen(KX_STAGED_ADAPTER, RTLD_NOW);
	ASSERT_NE(lib, nullptr) << dlerror();
	for (const char* name :
	     {"NNModelManagerCreateWithConfig", "NNModelLoadFromBuffer", "NNTensorBufferCreateWithConfig",
	      "NNTensorBufferGetData", "NNModelRun", "NNTensorBufferDestroy", "NNModelUnload", "NNModelManagerDestroy"})
		EXPECT_NE(dlsym(lib, name), nullptr) << name;
	EXPECT_EQ(dlsym(lib, "_ZN4pmnn8LogErrorEPKcz"), nullptr) << "internal symbols stay hidden";
	dlclose(lib);
}

// Inputs mean (q - 10) * 0.5; y = (v, 1 - v) quantized with scale 0.25 and offset -100;
// z = (2v, v + 3, 0) with scale 1: every output byte checked at its NHWC position.
TEST(CpuAdapter, QuantizesInAndOutInNhwcOrder)
{
	LoadedSession s("tinyPair", Fixture("tinyPair.bin"), kPairIn, kPairOut);
	ASSERT_TRUE(s.ok());
	const uint8_t in[6] = {0, 10, 11, 60, 255, 200};
	for (int i = 0; i < 6; ++i)
		s.input()[i] = in[i];
	ASSERT_EQ(s.run(), 0);
	for (int p = 0; p < 6; ++p) {
		double v = (in[p] - 10) * 0.5;
		EXPECT_EQ(s.output(0)[p * 2 + 0], Quantize(v, 0.25, -100)) << p;
		EXPECT_EQ(s.output(0)[p * 2 + 1], Quantize(1 - v, 0.25, -100)) << p;
		EXPECT_EQ(s.output(1)[p * 3 + 0], Quantize(2 * v, 1.0, 0)) << p;
		EXPECT_EQ(s.output(1)[p * 3 + 1], Quantize(v + 3, 1.0, 0)) << p;
		EXPECT_EQ(s.output(1)[p * 3 + 2], 0) << p;
	}
	// Spot values that show clamping at both ends.
	EXPECT_EQ(s.output(0)[0], 80);      // v = -5: -20 + 100
	EXPECT_EQ(s.output(0)[4 * 2], 255); // v = 122.5: 590 clamps
	EXPECT_EQ(s.output(0)[4 * 2 + 1], 0);
}

TEST(CpuAdapter, RunsAgainWithNewInput)
{
	LoadedSession s("tinyPair", Fixture("tinyPair.bin"), kPairIn, kPairOut);
	ASSERT_TRUE(s.ok());
	for (uint8_t q : {uint8_t(12), uint8_t(30)}) {
		for (int i = 0; i < 6; ++i)
			s.input()[i] = q;
		ASSERT_EQ(s.run(), 0);
		EXPECT_EQ(s.output(1)[0], Quantize((q - 10) * 1.0, 1.0, 0));
	}
}

// A fully connected output arrives as (N, C) from the network and as 1x1x1xC bytes.
TEST(CpuAdapter, DenseOutput)
{
	LoadedSession s("tinyDense", Fixture("tinyDense.bin"), {{"x", {1, 2, 2, 1}}}, {{"scores", {1, 1, 1, 3}}});
	ASSERT_TRUE(s.ok());
	const uint8_t in[4] = {10, 20, 30, 40}; // 0.1 .. 0.4
	for (int i = 0; i < 4; ++i)
		s.input()[i] = in[i];
	ASSERT_EQ(s.run(), 0);
	EXPECT_EQ(s.output(0)[0], 60);  // 0.1
	EXPECT_EQ(s.output(0)[1], 150); // 0.2 + 0.3 + 0.5
	EXPECT_EQ(s.output(0)[2], 50);  // 1.0 - 1
	for (int i = 0; i < 4; ++i)
		s.input()[i] = 0;
	ASSERT_EQ(s.run(), 0);
	EXPECT_EQ(s.output(0)[1], 100);
	EXPECT_EQ(s.output(0)[2], 0); // -1 clamps (-50)
}

// The engine's records give a score vector as 1 x 1 x n x 1; the container says n channels.
TEST(CpuAdapter, ScoreVectorInEitherLayout)
{
	LoadedSession s("tinyDense", Fixture("tinyDense.bin"), {{"x", {1, 2, 2, 1}}}, {{"scores", {1, 1, 3, 1}}});
	ASSERT_TRUE(s.ok());
	const uint8_t in[4] = {10, 20, 30, 40};
	for (int i = 0; i < 4; ++i)
		s.input()[i] = in[i];
	ASSERT_EQ(s.run(), 0);
	EXPECT_EQ(s.output(0)[0], 60);
	EXPECT_EQ(s.output(0)[1], 150);
	EXPECT_EQ(s.output(0)[2], 50);
}

TEST(CpuAdapter, TensorsOutliveTheirManager)
{
	auto* s = new LoadedSession("tinyPair", Fixture("tinyPair.bin"), kPairIn, kPairOut);
	ASSERT_TRUE(s->ok());
	NNTensorBuffer* kept = s->outputs[0];
	s->outputs[0] = nullptr;
	delete s;
	uint8_t* data = static_cast<uint8_t*>(NNTensorBufferGetData(kept));
	ASSERT_NE(data, nullptr);
	data[11] = 7;
	NNTensorBufferDestroy(kept);
}

TEST(CpuAdapter, ThreadCountFromEnvironment)
{
	int before = cv::getNumThreads();
	setenv("KX_ADAPTER_THREADS", "1", 1);
	NNModelManager* m = NNModelManagerCreateWithConfig(nullptr);
	unsetenv("KX_ADAPTER_THREADS");
	ASSERT_NE(m, nullptr);
	EXPECT_EQ(cv::getNumThreads(), 1);
	NNModelManagerDestroy(m);
	cv::setNumThreads(before);

	setenv("KX_ADAPTER_THREADS", "many", 1);
	m = NNModelManagerCreateWithConfig(nullptr);
	unsetenv("KX_ADAPTER_THREADS");
	EXPECT_EQ(cv::getNumThreads(), before) << "an unusable value leaves OpenCV's default";
	NNModelManagerDestroy(m);
}
