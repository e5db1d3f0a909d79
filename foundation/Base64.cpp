// SPDX-License-Identifier: Apache-2.0
#include "foundation/Base64.h"

namespace {

// Turns bytes into Base64 text and back. Encode maps three bytes to four characters and breaks
// lines, reserving the length EncodedLength computes; Decode reads through a reverse table built
// from the same alphabet, so the two directions cannot disagree.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Indexed by character code 0..122; characters outside the alphabet decode as 0.
struct DecodeTable
{
	unsigned char value[123] = {};
	DecodeTable()
	{
		for (int i = 0; i < 64; ++i)
			value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
	}
	int operator()(char c) const
	{
		unsigned char u = static_cast<unsigned char>(c);
		// The bound keeps characters above 122 from indexing past the table.
		return u < sizeof(value) ? value[u] : 0;
	}
};

const DecodeTable kDecode;

} // namespace

int64_t CBase64::EncodedLength(int64_t n)
{
	if (n <= 0)
		return 0;
	int64_t groups = n / 3;
	// For 57 bytes, 19 groups give 76 characters plus a line break, 78; for 58 bytes the padded
	// group makes it 82. The break counts even when nothing follows it, as Encode writes it.
	return 4 * groups + (n % 3 ? 4 : 0) + 2 * (groups / 19);
}

std::string CBase64::Encode(const unsigned char* data, int32_t count)
{
	std::string out;
	if (!data || count <= 0)
		return out;
	out.reserve(static_cast<size_t>(EncodedLength(count)));
	int lineLength = 0;
	int32_t i = 0;
	for (; i + 3 <= count; i += 3) {
		// The bytes 77, 97, 110 split into 19, 22, 5, 46, which is "TWFu".
		unsigned b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
		out += kAlphabet[b0 >> 2];
		out += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
		out += kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
		out += kAlphabet[b2 & 63];
		lineLength += 4;
		if (lineLength == 76) {
			out += "\r\n";
			lineLength = 0;
		}
	}
	// One or two bytes are left over; their missing low bits are zero and pads fill the group to
	// four characters.
	int32_t rest = count - i;
	if (rest == 1) {
		unsigned b0 = data[i];
		out += kAlphabet[b0 >> 2];
		out += kAlphabet[(b0 & 3) << 4];
		out += "==";
	} else if (rest == 2) {
		unsigned b0 = data[i], b1 = data[i + 1];
		out += kAlphabet[b0 >> 2];
		out += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
		out += kAlphabet[(b1 & 15) << 2];
		out += "=";
	}
	return out;
}

std::string CBase64::Decode(const char* text, int32_t count, int32_t& decoded)
{
	std::string out;
	if (!text || count <= 0)
		return out;
	const int64_t n = count;
	int64_t pos = 0; // characters consumed
	// A character past the given count reads as the pad; a group whose second character is
	// missing yields nothing.
	auto at = [&](int64_t p) { return p < n ? text[p] : '='; };
	// counter moves four per group while pos moves only past characters used, so pos never passes
	// counter and text[pos] stays inside the count.
	for (int64_t counter = 0; counter < n;) {
		char c = text[pos];
		if (c == '\r' || c == '\n') {
			++pos;
			++counter;
			continue;
		}
		if (pos + 1 >= n)
			break;
		int v0 = kDecode(c), v1 = kDecode(text[pos + 1]);
		pos += 2;
		out += static_cast<char>(((v0 << 2) | (v1 >> 4)) & 255);
		++decoded;
		// A pad ends the group early and is not consumed: "TWE=" gives the bytes 77 and 97, then
		// stops at the pad with pos at 3 and counter going to 4.
		if (at(pos) != '=') {
			int v2 = kDecode(text[pos++]);
			out += static_cast<char>(((v1 << 4) | (v2 >> 2)) & 255);
			++decoded;
			if (at(pos) != '=') {
				int v3 = kDecode(text[pos++]);
				out += static_cast<char>(((v2 << 6) | v3) & 255);
				++decoded;
			}
		}
		counter += 4;
	}
	return out;
}
