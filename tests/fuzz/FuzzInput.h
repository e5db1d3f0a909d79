// SPDX-License-Identifier: Apache-2.0
#pragma once

// Reads the fields of a fuzz input from its front; past the end every read gives zero, so every
// input, however short, is a complete case.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kxfuzz {

class FuzzInput
{
public:
	FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

	uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

	uint16_t U16()
	{
		uint16_t lo = Byte();
		return static_cast<uint16_t>(lo | Byte() << 8);
	}

	int32_t I32()
	{
		uint32_t u = 0;
		for (int i = 0; i < 4; ++i)
			u |= uint32_t(Byte()) << (8 * i);
		int32_t v;
		memcpy(&v, &u, sizeof(v));
		return v;
	}

	float F32()
	{
		int32_t i = I32();
		float f;
		memcpy(&f, &i, sizeof(f));
		return f;
	}

	// Up to n bytes.
	std::vector<uint8_t> Bytes(size_t n)
	{
		size_t take = n < Remaining() ? n : Remaining();
		std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + take);
		pos_ += take;
		return out;
	}

	// Exactly n bytes: what remains, repeated; zeros when nothing remains. Consumes the rest.
	std::vector<uint8_t> Tiled(size_t n)
	{
		std::vector<uint8_t> out(n, 0);
		size_t have = Remaining();
		if (have > 0)
			for (size_t i = 0; i < n; ++i)
				out[i] = data_[pos_ + i % have];
		pos_ = size_;
		return out;
	}

	size_t Remaining() const { return size_ - pos_; }

private:
	const uint8_t* data_;
	size_t size_;
	size_t pos_ = 0;
};

} // namespace kxfuzz
