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

namespace {

pmnn::TensorDecl Declared(float scale, int32_t offset)
{
	pmnn::TensorDecl d;
	d.dims[0] = d.dims[1] = d.dims[2] = 1;
	d.dims[3] = 4;
	d.scale = scale;
	d.offset = offset;
	return d;
}

pmnn::IoBuffer Eight(pmnn::Element element, float scale, int32_t zeroPoint)
{
	pmnn::IoBuffer b;
	b.element = element;
	b.scale = scale;
	b.zeroPoint = zeroPoint;
	return b;
}

} // namespace

// 8-bit buffers of the container's own quantization are copied, or their top bit flipped for
// signed bytes of the same values; any other quantization goes through the table.
TEST(CpuAdapterQuantization, ByteMapsCopyFlipOrRequantize)
{
	using pmnn::Element;
	const pmnn::TensorDecl pixels = Declared(1.0f / 255, 0);
	EXPECT_EQ(pmnn::InputMap(pixels, Eight(Element::kUint8, 1.0f / 255, 0)).kind, pmnn::ByteMap::kCopy);
	EXPECT_EQ(pmnn::InputMap(pixels, Eight(Element::kInt8, 1.0f / 255, -128)).kind, pmnn::ByteMap::kFlip);
	const pmnn::ByteMap half = pmnn::InputMap(pixels, Eight(Element::kUint8, 2.0f / 255, 0));
	ASSERT_EQ(half.kind, pmnn::ByteMap::kTable);
	EXPECT_EQ(half.to[0], 0);
	EXPECT_EQ(half.to[1], 1); // 0.5 steps, away from zero
	EXPECT_EQ(half.to[254], 127);
	EXPECT_EQ(half.to[255], 128);
	// Signed bytes of a finer step saturate at -128 and 127.
	const pmnn::ByteMap fine = pmnn::InputMap(pixels, Eight(Element::kInt8, 0.5f / 255, 0));
	EXPECT_EQ(fine.to[0], 0);
	EXPECT_EQ(fine.to[63], 126);
	EXPECT_EQ(fine.to[64], 127);
	EXPECT_EQ(fine.to[255], 127);

	const kx::net::Tensor& head = kx::net::kCodeDetect.outputs[0];
	const pmnn::TensorDecl heads = Declared(head.scale, head.offset);
	EXPECT_EQ(pmnn::OutputMap(Eight(Element::kUint8, head.scale, -head.offset), heads).kind, pmnn::ByteMap::kCopy);
	EXPECT_EQ(pmnn::OutputMap(Eight(Element::kInt8, head.scale, -head.offset - 128), heads).kind, pmnn::ByteMap::kFlip);
	const pmnn::ByteMap coarse = pmnn::OutputMap(Eight(Element::kInt8, 2 * head.scale, 0), heads);
	ASSERT_EQ(coarse.kind, pmnn::ByteMap::kTable);
	EXPECT_EQ(coarse.to[0], -head.offset); // 0 stands for 0
	EXPECT_EQ(coarse.to[10], -head.offset + 20);
	EXPECT_EQ(coarse.to[0xff], -head.offset - 2); // -1
	EXPECT_EQ(coarse.to[0x80], 0);                // -128 saturates

	const uint8_t in[4] = {0, 1, 0x7f, 0xff};
	uint8_t out[4];
	pmnn::MapBytes(pmnn::InputMap(pixels, Eight(Element::kInt8, 1.0f / 255, -128)), in, out, 4);
	EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x80, 0x81, 0xff, 0x7f}));
	pmnn::MapBytes(half, in, out, 4);
	EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 1, 64, 128}));
	pmnn::MapBytes(pmnn::InputMap(pixels, Eight(Element::kUint8, 1.0f / 255, 0)), in, out, 4);
	EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(in, in + 4));
}
