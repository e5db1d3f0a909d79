// SPDX-License-Identifier: Apache-2.0
// The four staged model files load with the engine's own records and run on its input sizes.
#include "AdapterHarness.h"
#include "ModelContainer.h"
#include "inference/NetworkTable.h"

#include <gtest/gtest.h>

#include <cmath>

using kxtest::LoadedSession;
using kxtest::TensorDecl;

namespace {

struct StagedModel
{
	const char* name;
	const char* file;
	std::vector<TensorDecl> inputs, outputs;
};

const StagedModel kModels[] = {
	{"codeDetect", "codeDetect_quantized.bin", {{"inputs", {1, 480, 640, 1}}},
	 {{"outputs", {1, 60, 80, 6}}, {"_233", {1, 30, 40, 6}}, {"_247", {1, 15, 20, 6}}}},
	{"superResolution", "codeResolution_quantized.bin", {{"input_1", {1, 96, 96, 1}}}, {{"_29", {1, 192, 192, 1}}}},
	{"codeClassity", "regionClassify_quantized.bin", {{"inputs", {1, 96, 96, 1}}}, {{"outputs", {1, 1, 1, 6}}}},
	{"graphClassity", "graphClassify_quantized.bin", {{"inputs", {1, 224, 224, 1}}}, {{"outputs", {1, 1, 1, 2}}}},
};

std::string Staged(const char* file)
{
	return kxtest::ReadBytes(std::string(KX_STAGED_MODELS) + "/" + file);
}

} // namespace

TEST(StagedModels, LoadAndRun)
{
	for (const StagedModel& m : kModels) {
		std::string bytes = Staged(m.file);
		ASSERT_FALSE(bytes.empty()) << m.file;
		LoadedSession s(m.name, bytes, m.inputs, m.outputs);
		ASSERT_TRUE(s.ok()) << m.name;
		for (size_t i = 0; i < s.outputs.size(); ++i)
			EXPECT_NE(s.outputs[i], nullptr) << m.name;
		EXPECT_EQ(s.run(), 0) << m.name;
	}
}

// The engine's network table and the shipped files agree on every tensor: name, shape (the file
// in (N, H, W, C) order; score vectors by their length, as the engine has always declared them
// 1 x 1 x 1 x scores) and the dequantization the engine applies to the outputs.
TEST(StagedModels, FilesMatchTheNetworkTable)
{
	const kx::net::Geometry* nets[] = {&kx::net::kCodeDetect, &kx::net::kSuperResolution, &kx::net::kCodeClassity,
	                                   &kx::net::kGraphClassity};
	for (const kx::net::Geometry* net : nets) {
		const std::string file = net->file;
		const std::string bytes = Staged(file.substr(file.rfind('/') + 1).c_str());
		pmnn::ModelContainer container;
		std::string error;
		ASSERT_TRUE(ParseModelContainer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), container, error))
			<< file << ": " << error;
		EXPECT_EQ(container.modelName, net->modelName);
		auto expectSame = [&](const pmnn::TensorDecl& decl, const kx::net::Tensor& t, bool dequantized) {
			EXPECT_EQ(decl.name, t.name) << file;
			if (t.h > 1)
				EXPECT_EQ(std::vector<int32_t>(decl.dims, decl.dims + 4), (std::vector<int32_t>{t.n, t.h, t.w, t.c}))
					<< file << " " << t.name;
			else
				EXPECT_EQ(int64_t(decl.elementCount()), t.Elements()) << file << " " << t.name;
			if (dequantized) {
				EXPECT_EQ(decl.scale, t.scale) << file << " " << t.name;
				EXPECT_EQ(decl.offset, t.offset) << file << " " << t.name;
			}
		};
		ASSERT_EQ(container.inputs.size(), 1u) << file;
		expectSame(container.inputs[0], net->input, false);
		ASSERT_EQ(container.outputs.size(), size_t(net->outputCount)) << file;
		for (int32_t i = 0; i < net->outputCount; ++i)
			expectSame(container.outputs[size_t(i)], net->outputs[i], true);
	}
}

// A black frame holds no code: no cell of any head reaches the engine's score threshold.
TEST(StagedModels, DetectorFindsNothingInABlackFrame)
{
	const StagedModel& m = kModels[0];
	LoadedSession s(m.name, Staged(m.file), m.inputs, m.outputs);
	ASSERT_TRUE(s.ok());
	ASSERT_EQ(s.run(), 0);
	const struct
	{
		int cells, offset;
		float scale;
	} heads[] = {{4800, -180, 0.0786416232585907f}, {1200, -196, 0.09875011444091797f}, {300, -179, 0.08466082811355591f}};
	for (size_t h = 0; h < 3; ++h)
		for (int c = 0; c < heads[h].cells; ++c) {
			float score = (s.output(h)[c * 6 + 4] + heads[h].offset) * heads[h].scale;
			ASSERT_LT(score, -0.8473f) << "head " << h << " cell " << c;
		}
}

// The super-resolution model keeps a flat gray patch flat and near its level.
TEST(StagedModels, SuperResolutionKeepsAFlatPatch)
{
	const StagedModel& m = kModels[1];
	LoadedSession s(m.name, Staged(m.file), m.inputs, m.outputs);
	ASSERT_TRUE(s.ok());
	for (int i = 0; i < 96 * 96; ++i)
		s.input()[i] = 128;
	ASSERT_EQ(s.run(), 0);
	for (int y = 16; y < 176; y += 8)
		for (int x = 16; x < 176; x += 8)
			ASSERT_NEAR(s.output(0)[y * 192 + x], 128, 24) << x << "," << y;
}
