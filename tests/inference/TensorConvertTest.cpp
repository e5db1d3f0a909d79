// SPDX-License-Identifier: Apache-2.0
#include "inference/Quantize.h"
#include "inference/TensorConvert.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Checks the float-to-byte quantizers and the byte-to-float converters against hand-worked values
// and against plain one-value rules. ScalarPixel() and ScalarUnit() are the reference for
// quantizing: add a half, truncate, clamp to 0..255 and turn NaN into 0, the unit rule scaling
// first. QuantizerProbe() supplies the values on which the library's results must equal them
// exactly. The converters add an offset to the byte, then multiply by a scale, and can also split
// interleaved channels into planes.
uint8_t ScalarPixel(float v)
{
	float t = std::trunc(v + 0.5f);
	// NaN fails both comparisons, so without its own test it would reach the cast, which is
	// undefined for it. The clamps keep out-of-range values from the cast likewise.
	return std::isnan(t) || t < 0 ? 0 : t > 255 ? 255 : uint8_t(t);
}

uint8_t ScalarUnit(float v)
{
	// The fused form rounds once. A separate multiplication rounds the product first and can land
	// on the other side of a boundary.
	float t = std::trunc(std::fmaf(v, 254.99998474121094f, 0.5f));
	return std::isnan(t) || t < 0 ? 0 : t > 255 ? 255 : uint8_t(t);
}

// Values around every rounding boundary of both rules, infinities, NaN and random values.
std::vector<float> QuantizerProbe()
{
	std::vector<float> v = {0.0f,
	                        -0.0f,
	                        0.5f,
	                        1.0f,
	                        127.5f,
	                        -3.0f,
	                        300.0f,
	                        254.5f,
	                        255.0f,
	                        1e-30f,
	                        -1e-30f,
	                        1e38f,
	                        -1e38f,
	                        std::numeric_limits<float>::infinity(),
	                        -std::numeric_limits<float>::infinity(),
	                        std::numeric_limits<float>::quiet_NaN(),
	                        std::numeric_limits<float>::denorm_min()};
	for (int k = 0; k <= 256; ++k) {
		// The pixel rule changes its result at k - 0.5: for k = 128 that is 127.5, the first value
		// to give 128. The unit boundary is the same point divided by the scale.
		float pixel = float(k) - 0.5f;
		float unit = (float(k) - 0.5f) / 254.99998474121094f;
		for (float x : {pixel, unit})
			for (int s = -3; s <= 3; ++s) {
				float y = x;
				// Moves |s| representable floats down or up, so each boundary is tried with three
				// neighbours on either side; s = 0 keeps the boundary itself.
				for (int i = 0; i < std::abs(s); ++i)
					y = std::nextafter(y, s < 0 ? -INFINITY : INFINITY);
				v.push_back(y);
			}
	}
	std::mt19937 random(7);
	// Both ranges reach past the valid one at each end, so the clamps are hit as well.
	std::uniform_real_distribution<float> unitRange(-0.1f, 1.1f), pixelRange(-10.0f, 270.0f);
	for (int i = 0; i < 20000; ++i) {
		v.push_back(unitRange(random));
		v.push_back(pixelRange(random));
	}
	v.push_back(0.25f); // an odd count leaves a tail after the 16-value steps
	return v;
}

} // namespace

TEST(Quantize, GivenValues)
{
	struct Case
	{
		float value;
		uint8_t pixel, unit;
	};
	// 0.5 * 254.99998474121094 + 0.5 is exactly 128 - 2^-17, which truncates to 127; a hair more
	// reaches 128.
	for (Case c : {Case{127.5f, 128, 255}, Case{-3.0f, 0, 0}, Case{300.0f, 255, 255}, Case{0.5f, 1, 127},
	               Case{0.50001f, 1, 128}, Case{1.0f, 1, 255}, Case{0.0f, 0, 0}, Case{254.49f, 254, 255}}) {
		uint8_t pixel = 0, unit = 0;
		Fp32ToUint8Pixels(&c.value, &pixel, 1);
		Fp32ToUint8Unit(&c.value, &unit, 1);
		EXPECT_EQ(pixel, c.pixel) << c.value;
		EXPECT_EQ(unit, c.unit) << c.value;
	}
}

TEST(Quantize, VectorStepsEqualTheScalarRules)
{
	std::vector<float> in = QuantizerProbe();
	std::vector<uint8_t> pixels(in.size()), units(in.size());
	Fp32ToUint8Pixels(in.data(), pixels.data(), int64_t(in.size()));
	Fp32ToUint8Unit(in.data(), units.data(), int64_t(in.size()));
	for (size_t i = 0; i < in.size(); ++i) {
		ASSERT_EQ(pixels[i], ScalarPixel(in[i])) << i << " " << in[i];
		ASSERT_EQ(units[i], ScalarUnit(in[i])) << i << " " << in[i];
	}
}

TEST(TensorConvert, Uint8ToFP32Forms)
{
	const uint8_t in[] = {255, 0, 142, 10, 20, 30};
	float out[6] = {7, 7, 7, 7, 7, 7};
	// A count of zero must write nothing.
	Uint8ToFP32(0, in, out, -142, 0.29545193910598755f);
	EXPECT_EQ(out[0], 7.0f);
	// The offset is added: (255 - 180) * 0.0786416 = 5.898.
	Uint8ToFP32(3, in, out, -180, 0.0786416232585907f);
	EXPECT_NEAR(out[0], 5.898, 1e-3);
	EXPECT_FLOAT_EQ(out[0], float((255.0 - 180.0) * double(0.0786416232585907f)));
	EXPECT_FLOAT_EQ(out[1], float(-180.0 * double(0.0786416232585907f)));

	// Interleaved pixels of two channels become two planes.
	float planes[6];
	// Three pixels of two channels, (255, 0), (142, 10), (20, 30): the first plane collects 255,
	// 142, 20 and the second 0, 10, 30.
	Uint8ToFP32(1, 3, 2, in, planes, 0, 1.0f);
	EXPECT_EQ(std::vector<float>(planes, planes + 6), (std::vector<float>{255, 142, 20, 0, 10, 30}));
	float before = planes[0];
	Uint8ToFP32(1, 3, 0, in, planes, 0, 1.0f);
	Uint8ToFP32(0, 3, 1, in, planes, 0, 1.0f);
	EXPECT_EQ(planes[0], before);

	std::vector<uint8_t> image(192 * 192, 255);
	std::vector<float> scaled(image.size());
	Uint8ToFP32(192, 192, 1, image.data(), scaled.data(), 0, 0.003909265156835318f);
	EXPECT_NEAR(scaled.back(), 0.99686, 1e-5);
}

TEST(TensorConvert, IntToFloatStepsEqualTheScalarRule)
{
	// With steps of 16, 37 values make two steps and a tail of five, and 17 values make one step
	// and a tail of one.
	std::vector<uint8_t> in(37);
	for (size_t i = 0; i < in.size(); ++i)
		in[i] = uint8_t(i * 7 + 100);
	// 142 cancels the offset and must give exactly 0. The extremes 255 and 0 sit in the tails, at
	// index 16 for 17 values and index 33 for 37.
	in[0] = 142;
	in[16] = 255;
	in[33] = 0;
	for (int n : {17, 37}) {
		std::vector<float> out(in.size(), -1.0f);
		IntToFloat(out.data(), in.data(), -142, 0.29545193910598755f, n);
		for (int i = 0; i < n; ++i)
			ASSERT_EQ(out[size_t(i)], float(int(in[size_t(i)]) - 142) * 0.29545193910598755f) << i;
		// The element just past the count must keep its -1; with n = 37 there is none to look at.
		if (size_t(n) < out.size()) {
			EXPECT_EQ(out[size_t(n)], -1.0f);
		}
	}
	float out[17];
	IntToFloat(out, in.data(), -142, 0.29545193910598755f, 17);
	EXPECT_EQ(out[0], 0.0f);
	EXPECT_NEAR(out[16], 33.3861, 1e-4);
}

TEST(TensorConvert, Uint8NhwcToNchw)
{
	const uint8_t in[] = {1, 2, 3, 4, 5, 6};
	uint8_t out[6] = {};
	Uint8NhwcToNchw(1, 3, 2, in, out);
	EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{1, 3, 5, 2, 4, 6}));
	// With a single channel both layouts coincide, so the bytes come out in the same order.
	Uint8NhwcToNchw(2, 3, 1, in, out);
	EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

	kxtest::LogCapture log;
	Uint8NhwcToNchw(2, 3, 1, nullptr, out);
	EXPECT_EQ(log.count(6, "nhwcToNchw Received a nullptr"), 1);
}
