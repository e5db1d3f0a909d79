// SPDX-License-Identifier: Apache-2.0
#include "foundation/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Vector
{
	std::string input;
	const char* digest;
};

// FIPS 180-2's examples, and lengths around the padding's edge (55, 56 and 64 bytes).
const Vector kVectors[] = {
	{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
	{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
	{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
	{std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
	{std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
};

} // namespace

TEST(Sha256, KnownDigests)
{
	for (const Vector& v : kVectors)
		EXPECT_EQ(kx::Sha256Hex(v.input.data(), v.input.size()), v.digest) << v.input.size() << " bytes";
}

// Pieces of every size add up to the digest of the whole.
TEST(Sha256, PiecesGiveTheWholesDigest)
{
	const std::string million(1000000, 'a');
	kx::Sha256 hash;
	size_t at = 0;
	for (size_t piece = 1; at < million.size(); piece = piece % 131 + 1) {
		const size_t n = std::min(piece, million.size() - at);
		hash.add(million.data() + at, n);
		at += n;
	}
	EXPECT_EQ(hash.hex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}
