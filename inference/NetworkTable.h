// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// The four networks' geometry and fixed constants, in one place: the registry, the inference units,
// the calculators, the tests and the benchmarks derive their sizes from here. Must agree with the
// model files (the adapter refuses a file whose tensors differ; tests/adapter checks the staged
// files) and with models/registry.py, which writes them (tests/inference checks it).
namespace kx::net {

// One tensor: its layer name, its (N, C, H, W) shape and the dequantization of its bytes,
// value = (byte + offset) * scale.
struct Tensor
{
	const char* name;
	int32_t n, c, h, w;
	int32_t offset;
	float scale;

	constexpr int64_t Elements() const { return int64_t(n) * c * h * w; }
};

struct Geometry
{
	const char* modelName; // as the model file and the adapter name it
	const char* file;      // below the vendor root, starting with '/'
	Tensor input;
	int32_t outputCount;
	Tensor outputs[3];
	int32_t strides[3]; // input pixels per output cell, for grid outputs

	constexpr int64_t OutputElements() const
	{
		int64_t sum = 0;
		for (int32_t i = 0; i < outputCount; ++i)
			sum += outputs[i].Elements();
		return sum;
	}
	// Where output i starts when the outputs are laid end to end.
	constexpr int64_t OutputStart(int32_t i) const
	{
		int64_t start = 0;
		for (int32_t j = 0; j < i; ++j)
			start += outputs[j].Elements();
		return start;
	}
	// The file's name without its folder.
	constexpr const char* FileName() const
	{
		const char* name = file;
		for (const char* p = file; *p != '\0'; ++p)
			if (*p == '/')
				name = p + 1;
		return name;
	}
};

constexpr float kPixelInputScale = 1.0f / 255.0f;

// Detection: a 640 x 480 frame, three heads of six values a cell at strides 8, 16 and 32.
inline constexpr Geometry kCodeDetect = {"codeDetect",
                                         "/etc/KXscanCode/codeDetect_quantized.bin",
                                         {"inputs", 1, 1, 480, 640, 0, kPixelInputScale},
                                         3,
                                         {{"outputs", 1, 6, 60, 80, -180, 0.0786416232585907f},
                                          {"_233", 1, 6, 30, 40, -196, 0.09875011444091797f},
                                          {"_247", 1, 6, 15, 20, -179, 0.08466082811355591f}},
                                         {8, 16, 32}};

// Super-resolution: a 96 x 96 region, enlarged twice.
inline constexpr Geometry kSuperResolution = {"superResolution",
                                              "/etc/KXscanCode/codeResolution_quantized.bin",
                                              {"input_1", 1, 1, 96, 96, 0, kPixelInputScale},
                                              1,
                                              {{"_29", 1, 1, 192, 192, 0, 0.003909265156835318f}},
                                              {0, 0, 0}};

// Code classification: a 96 x 96 region, six class scores.
inline constexpr Geometry kCodeClassity = {"codeClassity",
                                           "/etc/KXscanCode/regionClassify_quantized.bin",
                                           {"inputs", 1, 1, 96, 96, 0, kPixelInputScale},
                                           1,
                                           {{"outputs", 1, 1, 1, 6, -142, 0.29545193910598755f}},
                                           {0, 0, 0}};

// Image classification: a 224 x 224 picture, two class scores.
inline constexpr Geometry kGraphClassity = {"graphClassity",
                                            "/etc/KXscanCode/graphClassify_quantized.bin",
                                            {"inputs", 1, 1, 224, 224, 0, kPixelInputScale},
                                            1,
                                            {{"outputs", 1, 1, 1, 2, -140, 0.16856029629707336f}},
                                            {0, 0, 0}};

// All four, for what goes over every network.
inline constexpr const Geometry* kNetworks[] = {&kCodeDetect, &kSuperResolution, &kCodeClassity, &kGraphClassity};

} // namespace kx::net
