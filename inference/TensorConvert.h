// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"

#include <cstdint>

// Dequantization of network outputs: value = (byte + offset) * scale.

// out[i] = (in[i] + offset) * scale, in double precision, for i < n.
KX_EXPORT void Uint8ToFP32(int32_t n, const uint8_t* in, float* out, int32_t offset, float scale);

// Interleaved (h * w positions of c channels) to planar while dequantizing:
// out[k * h * w + p] = (in[p * c + k] + offset) * scale.
KX_EXPORT void Uint8ToFP32(int32_t h, int32_t w, int32_t c, const uint8_t* in, float* out, int32_t offset, float scale);

// out[i] = float(in[i] + offset) * scale in single precision, for i < n.
KX_EXPORT void IntToFloat(float* out, const uint8_t* in, int32_t offset, float scale, int32_t n);

// Byte transpose from interleaved to planar: out[k * h * w + p] = in[p * c + k].
KX_EXPORT void Uint8NhwcToNchw(int32_t h, int32_t w, int32_t c, const uint8_t* in, uint8_t* out);
