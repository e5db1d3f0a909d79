// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Backend.h"
#include "ModelContainer.h"

#include <cstdint>

namespace pmnn {

// The one conversion between a model's bytes, always (N, H, W, C) with the container's
// quantization, and a backend's buffers: floats are quantized or dequantized, 8-bit values copied
// or requantized byte for byte, never through floats.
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

// What each of the 256 bytes of one 8-bit quantization becomes in another; a copy or a flip of
// the top bit (unsigned to signed with the same values) when that is all it does.
struct ByteMap
{
	enum Kind
	{
		kCopy,
		kFlip,
		kTable
	};
	Kind kind = kTable;
	uint8_t to[256] = {};
};

// Container bytes to an 8-bit buffer's, and an 8-bit buffer's to container bytes.
ByteMap InputMap(const TensorDecl& declared, const IoBuffer& to);
ByteMap OutputMap(const IoBuffer& from, const TensorDecl& declared);
void MapBytes(const ByteMap& map, const uint8_t* in, uint8_t* out, size_t count);

} // namespace pmnn
