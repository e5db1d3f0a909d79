// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Backend.h"
#include "ModelContainer.h"

#include <cstdint>

namespace pmnn {

// The one conversion between a model's bytes, always (N, H, W, C) with the container's
// quantization, and a backend's buffers. A backend that holds 8-bit values of its own
// quantization gets its branch here, not a conversion of its own.
bool SameShape(const IoBuffer& buffer, const TensorDecl& declared);
void ReadInput(const TensorDecl& declared, const uint8_t* bytes, const IoBuffer& to);
void WriteOutput(const TensorDecl& declared, const IoBuffer& from, uint8_t* bytes);

// Input bytes (N, H, W, C order) to the network's floats in (N, C, H, W) order.
void DequantizeNhwcToNchw(const TensorDecl& declared, const uint8_t* in, float* out);

// The network's floats in (N, C, H, W) order to output bytes in (N, H, W, C) order:
// q = clamp(round(v / scale) - offset, 0, 255).
void QuantizeNchwToNhwc(const TensorDecl& declared, const float* in, uint8_t* out);

// The same in the bytes' own order, for backends that work in (N, H, W, C).
void DequantizeBytes(const TensorDecl& declared, const uint8_t* in, float* out);
void QuantizeBytes(const TensorDecl& declared, const float* in, uint8_t* out);

uint8_t QuantizeValue(float v, float scale, int32_t offset);

} // namespace pmnn
