// SPDX-License-Identifier: Apache-2.0
// CBase64::Decode with arbitrary text and counts (the text lies in exactly its own bytes, so any
// read past the count is caught), and Encode followed by Decode giving the bytes back.
#include "FuzzInput.h"

#include "foundation/Base64.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	kxfuzz::FuzzInput in(data, size);
	const uint8_t mode = in.Byte();
	const int32_t countBias = static_cast<int8_t>(in.Byte());
	std::vector<uint8_t> rest = in.Bytes(in.Remaining());
	CBase64 codec;

	// Decode count characters of a text of exactly rest.size() bytes; the count may fall short
	// of the text or be negative, never beyond it.
	std::vector<char> text(rest.begin(), rest.end());
	int32_t count = static_cast<int32_t>(text.size());
	if (mode & 1)
		count = countBias < 0 ? countBias : std::min<int32_t>(count, countBias);
	int32_t decoded = 5;
	std::string bytes = codec.Decode(text.empty() ? nullptr : text.data(), count, decoded);
	if (decoded - 5 != static_cast<int32_t>(bytes.size()))
		abort();
	if (count >= 0 && bytes.size() > static_cast<size_t>(count))
		abort();

	// The round trip.
	std::string encoded = codec.Encode(rest.data(), static_cast<int32_t>(rest.size()));
	if (static_cast<int64_t>(encoded.size()) != CBase64::EncodedLength(static_cast<int64_t>(rest.size())))
		abort();
	std::vector<char> encodedText(encoded.begin(), encoded.end());
	int32_t back = 0;
	std::string again = codec.Decode(encodedText.data(), static_cast<int32_t>(encodedText.size()), back);
	if (again != std::string(rest.begin(), rest.end()))
		abort();
	return 0;
}
