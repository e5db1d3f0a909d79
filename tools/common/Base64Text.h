// SPDX-License-Identifier: Apache-2.0
#pragma once

// The engine's picture export is Base64 with a line break after every 76 characters; these read
// it back on the host side.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kxtools {

// Characters the engine writes for n bytes.
size_t Base64TextLength(size_t n);

// Standard Base64 of bytes in one line, padded with "=" (a code's bytes in kxscan's JSON).
std::string Base64Encode(const std::string& bytes);

// Decodes standard Base64, skipping line breaks; stops at the first "=".
std::vector<uint8_t> Base64Decode(const uint8_t* text, size_t len);

} // namespace kxtools
