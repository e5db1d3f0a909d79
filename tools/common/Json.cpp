// SPDX-License-Identifier: Apache-2.0
#include "tools/common/Json.h"

#include <cmath>
#include <cstdio>

namespace kxtools {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t Utf8Length(const std::string& s, size_t i)
{
	const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
	const unsigned char c = b(i);
	// The lead byte gives the length. Continuation bytes (80 to BF) and C0 and C1, which could
	// only start overlong forms, give 0 and fall through to the final return; F5 and above are
	// refused on the next line.
	size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
	if (c >= 0xF5 || i + n > s.size())
		return 0;
	for (size_t k = 1; k < n; ++k)
		if ((b(i + k) & 0xC0) != 0x80)
			return 0;
	// Some lead bytes narrow the range of the second: E0 and F0 would otherwise allow overlong
	// forms, ED the surrogates from U+D800, and F4 values above U+10FFFF. The length check above
	// makes b(i + 1) valid here.
	if ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) > 0x9F) || (c == 0xF0 && b(i + 1) < 0x90)
	    || (c == 0xF4 && b(i + 1) > 0x8F))
		return 0;
	return n;
}

// Handles values up to 0xFFFF, the most four hex digits can give. For example 0x20AC becomes E2 82
// AC: the top 4 bits, the middle 6 and the low 6.
void AppendUtf8(unsigned long c, std::string& out)
{
	if (c < 0x80) {
		out += static_cast<char>(c);
		return;
	}
	if (c < 0x800) {
		out += static_cast<char>(0xC0 | (c >> 6));
	} else {
		out += static_cast<char>(0xE0 | (c >> 12));
		out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
	}
	out += static_cast<char>(0x80 | (c & 0x3F));
}

// The escape after a backslash at text[pos]; false when it is not one JSON has.
bool ReadEscape(const std::string& text, size_t& pos, std::string& bytes)
{
	// The two strings match by index: 'n' is at 5 in the first, and the second has a line feed at
	// 5.
	static const std::string plain = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
	const size_t k = plain.find(text[pos]);
	if (k != std::string::npos) {
		bytes += meant[k];
		++pos;
		return true;
	}
	if (text[pos] != 'u' || pos + 5 > text.size())
		return false;
	const std::string hex = text.substr(pos + 1, 4);
	// Checked by hand because stoul would also accept a sign, leading spaces or a shorter number,
	// and throws when there are no digits.
	if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
		return false;
	const unsigned long c = std::stoul(hex, nullptr, 16);
	if (c < 0x100) // a byte that is not UTF-8, as JsonString writes it
		bytes += static_cast<char>(c);
	else
		AppendUtf8(c, bytes);
	pos += 5;
	return true;
}

} // namespace

// pos moves only on success. bytes is cleared once an opening quote is found, so after a failure
// it can hold part of the string.
bool ReadJsonString(const std::string& text, size_t& pos, std::string& bytes)
{
	if (pos >= text.size() || text[pos] != '"')
		return false;
	bytes.clear();
	for (size_t i = pos + 1; i < text.size();) {
		const char c = text[i++];
		if (c == '"') {
			pos = i;
			return true;
		}
		if (c != '\\')
			bytes += c;
		else if (i >= text.size() || !ReadEscape(text, i, bytes))
			return false;
	}
	return false;
}

std::string JsonString(const std::string& bytes)
{
	std::string out = "\"";
	for (size_t i = 0; i < bytes.size();) {
		const unsigned char c = static_cast<unsigned char>(bytes[i]);
		char buf[8];
		if (c >= 0x80) {
			const size_t n = Utf8Length(bytes, i);
			if (n) {
				out.append(bytes, i, n);
				i += n;
				continue;
			}
			std::snprintf(buf, sizeof(buf), "\\u%04x", c);
			out += buf;
		} else if (c == '"' || c == '\\') {
			out += '\\';
			out += static_cast<char>(c);
		} else if (c == '\n') {
			out += "\\n";
		} else if (c == '\r') {
			out += "\\r";
		} else if (c == '\t') {
			out += "\\t";
		} else if (c < 0x20 || c == 0x7F) {
			std::snprintf(buf, sizeof(buf), "\\u%04x", c);
			out += buf;
		} else {
			out += static_cast<char>(c);
		}
		++i;
	}
	return out + "\"";
}

void JsonObject::key(const char* k)
{
	// body_ starts as "{", so a length above 1 means a member is already there and needs a comma.
	// Repeated keys are not detected.
	if (body_.size() > 1)
		body_ += ",";
	body_ += JsonString(k) + ":";
}

JsonObject& JsonObject::add(const char* k, const std::string& text)
{
	key(k);
	body_ += JsonString(text);
	return *this;
}

JsonObject& JsonObject::add(const char* k, int64_t number)
{
	key(k);
	body_ += std::to_string(number);
	return *this;
}

// Keeps six significant digits, so 1234567.0 is written as 1.23457e+06; integers that must stay
// exact belong in the int64_t overload.
std::string JsonNumber(double number)
{
	if (!std::isfinite(number))
		return "null";
	char buf[32];
	std::snprintf(buf, sizeof(buf), "%.6g", number);
	return buf;
}

JsonObject& JsonObject::add(const char* k, double number)
{
	key(k);
	body_ += JsonNumber(number);
	return *this;
}

// A string literal converts to bool in preference to std::string, so without the const char*
// overload in the class, text would end up here.
JsonObject& JsonObject::add(const char* k, bool value)
{
	key(k);
	body_ += value ? "true" : "false";
	return *this;
}

// json goes in unescaped and unchecked, so it must be one complete JSON value.
JsonObject& JsonObject::addRaw(const char* k, const std::string& json)
{
	key(k);
	body_ += json;
	return *this;
}

} // namespace kxtools
