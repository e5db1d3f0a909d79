// SPDX-License-Identifier: Apache-2.0
#pragma once

// Just enough JSON for one object per line.

#include <cstdint>
#include <string>

namespace kxtools {

// A JSON string literal of bytes: valid UTF-8 passes through, other bytes become \u00XX.
std::string JsonString(const std::string& bytes);

// Reads the string literal at text[pos] as JsonString wrote it (\u00XX back to that byte; other
// code points as UTF-8) and moves pos past it; false when there is none there.
bool ReadJsonString(const std::string& text, size_t& pos, std::string& bytes);

// A number as JSON has it: null when it is not finite.
std::string JsonNumber(double number);

class JsonObject
{
public:
	JsonObject& add(const char* key, const std::string& text);
	JsonObject& add(const char* key, const char* text) { return add(key, std::string(text)); }
	JsonObject& add(const char* key, int64_t number);
	JsonObject& add(const char* key, int32_t number) { return add(key, static_cast<int64_t>(number)); }
	JsonObject& add(const char* key, uint32_t number) { return add(key, static_cast<int64_t>(number)); }
	JsonObject& add(const char* key, double number);
	JsonObject& add(const char* key, bool value);
	JsonObject& addRaw(const char* key, const std::string& json); // a nested object or null
	std::string str() const { return body_ + "}"; }

private:
	void key(const char* k);
	std::string body_ = "{";
};

} // namespace kxtools
