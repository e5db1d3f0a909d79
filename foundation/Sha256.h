// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kx {

// SHA-256 of bytes given in pieces; the model files are checked against their manifest with it.
class Sha256
{
public:
	Sha256();
	void add(const void* data, size_t size);
	// The digest as 64 lower-case hex digits; the object is spent afterwards.
	std::string hex();

private:
	void block(const uint8_t* p);

	std::array<uint32_t, 8> state_;
	std::array<uint8_t, 64> pending_{};
	size_t pendingSize_ = 0;
	uint64_t total_ = 0;
};

std::string Sha256Hex(const void* data, size_t size);

} // namespace kx
