// SPDX-License-Identifier: Apache-2.0
#include "foundation/Sha256.h"

#include <algorithm>
#include <cstring>

namespace kx {

namespace {

// Computes SHA-256 over input that arrives in pieces of whatever size. add() passes full 64-byte
// blocks to block(), which folds each into state_, and keeps the remainder in pending_ for the
// next call. hex() pads through add() itself, so it changes the state and must come last, once per
// object. Sha256Hex() runs the whole sequence for a single buffer.
constexpr uint32_t kRound[64] = {
	0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
	0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
	0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
	0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
	0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
	0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
	0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
	0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t Rotr(uint32_t x, int n)
{
	// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined.
	return (x >> n) | (x << (32 - n));
}

uint32_t BigEndian32(const uint8_t* p)
{
	// Each byte is widened first; as a promoted int, 0x80 << 24 would not fit.
	return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace

Sha256::Sha256()
	: state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}
{}

void Sha256::block(const uint8_t* p)
{
	uint32_t w[64];
	for (int i = 0; i < 16; ++i)
		w[i] = BigEndian32(p + 4 * i);
	for (int i = 16; i < 64; ++i) {
		const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
		const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
		w[i] = w[i - 16] + s0 + w[i - 7] + s1;
	}
	uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
	uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
	for (int i = 0; i < 64; ++i) {
		const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
		const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
		h = g;
		g = f;
		f = e;
		e = d + t1;
		d = c;
		c = b;
		b = a;
		a = t1 + t2;
	}
	const uint32_t out[8] = {a, b, c, d, e, f, g, h};
	for (int i = 0; i < 8; ++i)
		state_[size_t(i)] += out[i];
}

void Sha256::add(const void* data, size_t size)
{
	// Keeps a null pointer with size 0 away from memcpy.
	if (size == 0)
		return;
	const auto* p = static_cast<const uint8_t*>(data);
	total_ += size;
	// Top up a started block first: with 60 bytes pending and 10 added, 4 complete the block and 6
	// end up pending.
	if (pendingSize_ > 0) {
		const size_t take = std::min(size, pending_.size() - pendingSize_);
		memcpy(pending_.data() + pendingSize_, p, take);
		pendingSize_ += take;
		p += take;
		size -= take;
		if (pendingSize_ < pending_.size())
			return;
		block(pending_.data());
		pendingSize_ = 0;
	}
	for (; size >= 64; p += 64, size -= 64)
		block(p);
	memcpy(pending_.data(), p, size);
	pendingSize_ = size;
}

std::string Sha256::hex()
{
	// Taken before padding, because add() counts the padding bytes in total_ too.
	const uint64_t bits = total_ * 8;
	const uint8_t one = 0x80, zero = 0;
	add(&one, 1);
	// Stops 8 bytes short of a block, wrapping if needed: 3 message bytes take 52 zeros, 60 take
	// 59 across two blocks.
	while (pendingSize_ != 56)
		add(&zero, 1);
	uint8_t length[8];
	for (int i = 0; i < 8; ++i)
		length[i] = uint8_t(bits >> (56 - 8 * i));
	// Fills the block to 64 bytes, so block() runs and state_ is final.
	add(length, 8);
	static const char digits[] = "0123456789abcdef";
	std::string text;
	for (uint32_t word : state_)
		for (int shift = 28; shift >= 0; shift -= 4)
			text += digits[(word >> shift) & 0xf];
	return text;
}

std::string Sha256Hex(const void* data, size_t size)
{
	Sha256 hash;
	hash.add(data, size);
	return hash.hex();
}

} // namespace kx
