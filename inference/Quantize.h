// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// Input quantization of the networks, 16 values a step.

// Pixel values 0..255: byte = trunc(v + 0.5), saturated to 0..255 (NaN gives 0).
void Fp32ToUint8Pixels(const float* in, uint8_t* out, int64_t n);

// Values 0..1: byte = trunc(fma(v, 254.99998f, 0.5f)) in single precision, saturated to 0..255
// (NaN gives 0).
void Fp32ToUint8Unit(const float* in, uint8_t* out, int64_t n);

// The factor of the 0..1 rule, 254.99998474121094.
constexpr float kUnitQuantizeFactor = 254.99998f;
