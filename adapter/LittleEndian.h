// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace pmnn {

// Little-endian values of the model file, assembled byte by byte: no assumption about the
// machine's byte order or the bytes' alignment.
inline uint32_t LittleEndianU32(const uint8_t* p)
{
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline int32_t LittleEndianI32(const uint8_t* p)
{
	const uint32_t u = LittleEndianU32(p);
	int32_t v;
	memcpy(&v, &u, sizeof v);
	return v;
}

inline float LittleEndianF32(const uint8_t* p)
{
	const uint32_t u = LittleEndianU32(p);
	float v;
	memcpy(&v, &u, sizeof v);
	return v;
}

// Reads fields one after another from a span of bytes; a read past its end fails (and every
// later one), never touching a byte beyond it.
class ByteReader
{
public:
	ByteReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

	bool u8(uint8_t& v)
	{
		const uint8_t* p = take(1);
		if (p == nullptr)
			return false;
		v = *p;
		return true;
	}
	bool u32(uint32_t& v)
	{
		const uint8_t* p = take(4);
		if (p == nullptr)
			return false;
		v = LittleEndianU32(p);
		return true;
	}
	bool i32(int32_t& v)
	{
		const uint8_t* p = take(4);
		if (p == nullptr)
			return false;
		v = LittleEndianI32(p);
		return true;
	}
	bool f32(float& v)
	{
		const uint8_t* p = take(4);
		if (p == nullptr)
			return false;
		v = LittleEndianF32(p);
		return true;
	}
	bool text(size_t n, std::string& s)
	{
		const uint8_t* p = take(n);
		if (p == nullptr)
			return false;
		s.assign(reinterpret_cast<const char*>(p), n);
		return true;
	}
	size_t left() const { return size_t(end_ - p_); }

private:
	// The next n bytes, or null (and nothing left) when fewer remain.
	const uint8_t* take(size_t n)
	{
		if (n > left()) {
			p_ = end_;
			return nullptr;
		}
		const uint8_t* at = p_;
		p_ += n;
		return at;
	}

	const uint8_t* p_;
	const uint8_t* end_;
};

} // namespace pmnn
