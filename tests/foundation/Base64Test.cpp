// SPDX-License-Identifier: Apache-2.0
#include "foundation/Base64.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks CBase64 encoding and decoding against known texts, a length formula and random data. The
// random bytes come from a seeded generator, so a failing length or round trip repeats with the
// same input. The Decode helper makes a fresh decoder per call and passes on the caller's counter
// by reference, or a local one that is then dropped. Strip removes CR and LF, so the same payload
// can be decoded with and without its line breaks.
std::vector<unsigned char> RandomBytes(size_t n, unsigned seed)
{
	std::mt19937 rng(seed);
	std::vector<unsigned char> v(n);
	for (auto& b : v)
		b = static_cast<unsigned char>(rng());
	return v;
}

std::string Strip(const std::string& s)
{
	std::string out;
	for (char c : s)
		if (c != '\r' && c != '\n')
			out += c;
	return out;
}

std::string Decode(const std::string& text, int32_t* counter = nullptr)
{
	int32_t local = 0;
	return CBase64().Decode(text.data(), static_cast<int32_t>(text.size()), counter ? *counter : local);
}

} // namespace

TEST(Base64, EncodedLengthMatchesFormula)
{
	CBase64 b64;
	for (int n = 0; n <= 200; ++n) {
		auto data = RandomBytes(static_cast<size_t>(n), static_cast<unsigned>(n));
		std::string text = b64.Encode(data.data(), n);
		// Each started group of 3 bytes gives 4 characters, and 19 full groups (57 bytes) add a
		// two-character break: n = 58 gives 76 + 4 + 2 = 82.
		int64_t formula = 4 * (n / 3) + (n % 3 ? 4 : 0) + 2 * ((n / 3) / 19);
		EXPECT_EQ(static_cast<int64_t>(text.size()), formula) << n;
		EXPECT_EQ(CBase64::EncodedLength(n), formula) << n;
	}
}

TEST(Base64, KnownTexts)
{
	struct Case
	{
		std::string in, out;
	};
	const Case cases[] = {{"", ""},
	                      {"f", "Zg=="},
	                      {"fo", "Zm8="},
	                      {"foo", "Zm9v"},
	                      {"foob", "Zm9vYg=="},
	                      {"fooba", "Zm9vYmE="},
	                      {"foobar", "Zm9vYmFy"},
	                      {"\xff\xfe\x80", "//6A"}};
	CBase64 b64;
	for (const auto& c : cases)
		EXPECT_EQ(b64.Encode(reinterpret_cast<const unsigned char*>(c.in.data()), static_cast<int32_t>(c.in.size())),
		          c.out)
			<< c.in;
	// A valid pointer with a zero or negative length must still give empty text.
	const unsigned char one = 0;
	EXPECT_EQ(b64.Encode(&one, 0), "");
	EXPECT_EQ(b64.Encode(&one, -5), "");
}

TEST(Base64, LineBreaks)
{
	CBase64 b64;
	auto data = RandomBytes(114, 7);
	std::string t56 = b64.Encode(data.data(), 56);
	EXPECT_EQ(t56.size(), 76u);
	EXPECT_EQ(t56.find('\r'), std::string::npos);

	std::string t57 = b64.Encode(data.data(), 57);
	// ASSERT ends the test on a wrong size, since substr throws when its start lies past the end.
	// 57 bytes fill one 76-character line exactly, and the break follows even with no data after
	// it.
	ASSERT_EQ(t57.size(), 78u);
	EXPECT_EQ(t57.substr(76), "\r\n");

	std::string t58 = b64.Encode(data.data(), 58);
	ASSERT_EQ(t58.size(), 82u);
	EXPECT_EQ(t58.substr(76, 2), "\r\n");
	EXPECT_EQ(t58.substr(80), "==");

	std::string t114 = b64.Encode(data.data(), 114);
	ASSERT_EQ(t114.size(), 156u);
	EXPECT_EQ(t114.substr(76, 2), "\r\n");
	EXPECT_EQ(t114.substr(154, 2), "\r\n");
}

TEST(Base64, RoundTripsWithAndWithoutLineBreaks)
{
	CBase64 b64;
	for (int n : {1, 2, 3, 56, 57, 58, 100, 114, 1000}) {
		auto data = RandomBytes(static_cast<size_t>(n), 100u + static_cast<unsigned>(n));
		std::string expected(data.begin(), data.end());
		std::string text = b64.Encode(data.data(), n);
		int32_t counter = 0;
		EXPECT_EQ(Decode(text, &counter), expected) << n;
		EXPECT_EQ(counter, n);
		EXPECT_EQ(Decode(Strip(text)), expected) << n;
	}
}

TEST(Base64, CounterGrowsAndIsNeverReset)
{
	int32_t counter = 10;
	EXPECT_EQ(Decode("Zm8=", &counter), "fo");
	EXPECT_EQ(counter, 12);
	EXPECT_EQ(Decode("Zg==", &counter), "f");
	EXPECT_EQ(counter, 13);
}

TEST(Base64, CharactersOutsideTheTableDecodeAsZero)
{
	// '{' is 123, one past the table; bytes above 127 are negative where char is signed.
	EXPECT_EQ(Decode("{{{{"), std::string(3, '\0'));
	EXPECT_EQ(Decode("\xc3\xa9\xff\x80"), std::string(3, '\0'));
	// Real zero digits give the same three bytes, so the output alone can't tell unknown
	// characters from zeros.
	EXPECT_EQ(Decode("AAAA"), std::string(3, '\0'));
}

TEST(Base64, NeverReadsPastTheCount)
{
	// The text lives in a buffer of exactly count bytes, with no terminator: the sanitizers catch
	// any read beyond it.
	for (std::string text : {"Zm9vYg", "Zm9vY", "Zm9v\r", "Z", "Zm", "Zm9", "\r\n"}) {
		std::unique_ptr<char[]> exact(new char[text.size()]);
		std::copy(text.begin(), text.end(), exact.get());
		int32_t counter = 0;
		std::string out = CBase64().Decode(exact.get(), static_cast<int32_t>(text.size()), counter);
		// The counter starts at 0 for each text, so it must equal the number of bytes returned,
		// even when the last group is cut short.
		EXPECT_EQ(static_cast<int32_t>(out.size()), counter) << text;
	}
	int32_t counter = 0;
	// The count ends the input, not the terminator: 4 of the 8 characters give only the first
	// group.
	EXPECT_EQ(CBase64().Decode("Zm9vYmFy", 4, counter), "foo");
	EXPECT_EQ(CBase64().Decode("Zm9vYg", 6, counter), "foob"); // the missing pad reads as "="
	EXPECT_EQ(CBase64().Decode("Zm9vY", 5, counter), "foo");   // a lone character yields nothing
	EXPECT_EQ(CBase64().Decode(nullptr, 5, counter), "");
}
