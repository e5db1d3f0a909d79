// SPDX-License-Identifier: Apache-2.0
// The four staged model files load with the engine's own records and run on its input sizes.
#include "AdapterHarness.h"
#include "ModelContainer.h"
#include "inference/NetworkTable.h"

#include <gtest/gtest.h>

#include <algorithm>

using kx::net::kNetworks;
using kxtest::LoadedSession;
using kxtest::StagedBytes;

TEST(StagedModels, LoadAndRun)
{
	for (const kx::net::Geometry* net : kNetworks) {
		std::string bytes = StagedBytes(*net);
		ASSERT_FALSE(bytes.empty()) << net->file;
		LoadedSession s(*net, bytes);
		ASSERT_TRUE(s.ok()) << net->modelName;
		for (size_t i = 0; i < s.outputs.size(); ++i)
			EXPECT_NE(s.outputs[i], nullptr) << net->modelName;
		EXPECT_EQ(s.run(), 0) << net->modelName;
	}
}

// The engine's network table and the shipped files agree on every tensor: name, shape (the file
// in (N, H, W, C) order; score vectors by their length, as the engine has always declared them
// 1 x 1 x 1 x scores) and the dequantization the engine applies to the outputs.
TEST(StagedModels, FilesMatchTheNetworkTable)
{
	for (const kx::net::Geometry* net : kNetworks) {
		const std::string file = net->file;
		const std::string bytes = StagedBytes(*net);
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
	const kx::net::Geometry& net = kx::net::kCodeDetect;
	LoadedSession s(net, StagedBytes(net));
	ASSERT_TRUE(s.ok());
	ASSERT_EQ(s.run(), 0);
	for (int32_t h = 0; h < net.outputCount; ++h) {
		const kx::net::Tensor& head = net.outputs[h];
		for (int c = 0; c < head.h * head.w; ++c) {
			float score = (s.output(size_t(h))[c * head.c + 4] + head.offset) * head.scale;
			ASSERT_LT(score, -0.8473f) << "head " << h << " cell " << c;
		}
	}
}

// The super-resolution model keeps a flat gray patch flat and near its level.
TEST(StagedModels, SuperResolutionKeepsAFlatPatch)
{
	const kx::net::Geometry& net = kx::net::kSuperResolution;
	LoadedSession s(net, StagedBytes(net));
	ASSERT_TRUE(s.ok());
	std::fill_n(s.input(), net.input.Elements(), uint8_t(128));
	ASSERT_EQ(s.run(), 0);
	const int width = net.outputs[0].w, margin = 16;
	for (int y = margin; y < net.outputs[0].h - margin; y += 8)
		for (int x = margin; x < width - margin; x += 8)
			ASSERT_NEAR(s.output(0)[y * width + x], 128, 24) << x << "," << y;
}
