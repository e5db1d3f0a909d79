// SPDX-License-Identifier: Apache-2.0
#include "tools/common/Base64Text.h"

#include <algorithm>

namespace kxtools {

// Converts bytes to and from Base64 and works out how long the line-broken form is. The length is
// 4 characters for each started group of three bytes, plus 2 for the break after every 19 whole
// groups.
size_t Base64TextLength(size_t n)
{
	const size_t groups = n / 3;
	return 4 * groups + (n % 3 ? 4 : 0) + 2 * (groups / 19);
}

namespace {

// Gives -1 for a character outside the alphabet, which the decoder skips.
int Value(uint8_t c)
{
	if (c >= 'A' && c <= 'Z')
		return c - 'A';
	if (c >= 'a' && c <= 'z')
		return c - 'a' + 26;
	if (c >= '0' && c <= '9')
		return c - '0' + 52;
	if (c == '+')
		return 62;
	if (c == '/')
		return 63;
	return -1;
}

} // namespace

std::vector<uint8_t> Base64Decode(const uint8_t* text, size_t len)
{
	std::vector<uint8_t> out;
	out.reserve(len / 4 * 3);
	uint32_t acc = 0;
	int bits = 0;
	for (size_t i = 0; i < len && text[i] != '='; ++i) {
		const int v = Value(text[i]);
		if (v < 0)
			continue;
		// Old bits may run off the top of acc; only the lowest bits still count, and fewer than 8
		// wait between rounds.
		acc = (acc << 6) | static_cast<uint32_t>(v);
		bits += 6;
		if (bits >= 8) {
			bits -= 8;
			out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
		}
	}
	return out;
}

std::string Base64Encode(const std::string& bytes)
{
	static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string out;
	out.reserve((bytes.size() + 2) / 3 * 4);
	for (size_t i = 0; i < bytes.size(); i += 3) {
		const size_t n = std::min<size_t>(3, bytes.size() - i);
		uint32_t group = 0;
		for (size_t k = 0; k < 3; ++k)
			group = group << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0u);
		// A group of n bytes gives n + 1 characters and then padding, so one byte ends in "==".
		for (size_t k = 0; k < 4; ++k)
			out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
	}
	return out;
}

} // namespace kxtools
