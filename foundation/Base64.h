// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"

#include <cstdint>
#include <string>

// Base64 as MIME writes it: CR LF after every 76 characters of complete groups.
class KX_EXPORT CBase64
{
public:
	CBase64() = default;
	~CBase64() = default;

	std::string Encode(const unsigned char* data, int32_t count);

	// Decodes count characters of text; adds the number of bytes produced to decoded (never
	// resets it). Line breaks are skipped; nothing past count characters is read.
	std::string Decode(const char* text, int32_t count, int32_t& decoded);

	// Length of Encode's text for n bytes.
	static int64_t EncodedLength(int64_t n);
};
