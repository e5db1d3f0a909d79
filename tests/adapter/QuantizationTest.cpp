// SPDX-License-Identifier: Apache-2.0
// The engine dequantizes output bytes with fixed constants; quantizing its own dequantized
// values must give the same bytes back, for every byte and every output of the four models.
#include "Quantization.h"
#include "inference/NetworkTable.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CpuAdapterQuantization, RoundTripWithTheEngineConstants)
{
	size_t outputs = 0;
	for (const kx::net::Geometry* net : kx::net::kNetworks)
		for (int32_t i = 0; i < net->outputCount; ++i, ++outputs) {
			const kx::net::Tensor& c = net->outputs[i];
			for (int q = 0; q < 256; ++q) {
				float v = float((double(q) + c.offset) * double(c.scale)); // as the engine's flat conversion
				EXPECT_EQ(pmnn::QuantizeValue(v, c.scale, c.offset), q) << c.name << " " << c.offset << " " << q;
			}
		}
	EXPECT_EQ(outputs, 6u);
}

TEST(CpuAdapterQuantization, ClampsAndRounds)
{
	EXPECT_EQ(pmnn::QuantizeValue(-1000.0f, 0.1f, -180), 0);
	EXPECT_EQ(pmnn::QuantizeValue(1000.0f, 0.1f, -180), 255);
	const kx::net::Tensor& head = kx::net::kCodeDetect.outputs[0];
	EXPECT_EQ(pmnn::QuantizeValue(0.0f, head.scale, head.offset), -head.offset);
	EXPECT_EQ(pmnn::QuantizeValue(0.5f, 1.0f, 0), 1); // halves round away from zero
	EXPECT_EQ(pmnn::QuantizeValue(0.49f, 1.0f, 0), 0);
	EXPECT_EQ(pmnn::QuantizeValue(std::nanf(""), 1.0f, 0), 0);
}

TEST(CpuAdapterQuantization, LayoutsOfSeveralChannels)
{
	pmnn::TensorDecl declared;
	declared.dims[0] = 1;
	declared.dims[1] = 2; // H
	declared.dims[2] = 2; // W
	declared.dims[3] = 3; // C
	declared.scale = 1.0f;
	declared.offset = 0;
	const uint8_t nhwc[12] = {0, 1, 2, 10, 11, 12, 20, 21, 22, 30, 31, 32};
	float nchw[12];
	pmnn::DequantizeNhwcToNchw(declared, nhwc, nchw);
	const float expected[12] = {0, 10, 20, 30, 1, 11, 21, 31, 2, 12, 22, 32};
	for (int i = 0; i < 12; ++i)
		EXPECT_EQ(nchw[i], expected[i]) << i;
	uint8_t back[12];
	pmnn::QuantizeNchwToNhwc(declared, nchw, back);
	for (int i = 0; i < 12; ++i)
		EXPECT_EQ(back[i], nhwc[i]) << i;
}
