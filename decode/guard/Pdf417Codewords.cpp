// SPDX-License-Identifier: Apache-2.0
#include "decode/guard/Pdf417Codewords.h"

#include <algorithm>

namespace ZXing {
inline namespace kxdecode {

namespace {

constexpr int kCodewordValues = 929;
constexpr int kMaxLevel = 8;

} // namespace

bool Pdf417CodewordsSound(const std::vector<int>& codewords, int ecLevel)
{
	if (ecLevel < 0 || ecLevel > kMaxLevel)
		return false;
	const size_t correction = size_t(1) << (ecLevel + 1);
	return codewords.size() > correction
	       && std::all_of(codewords.begin(), codewords.end(), [](int c) { return c >= 0 && c < kCodewordValues; });
}

void ClampPdf417Codewords(std::vector<int>& codewords)
{
	for (int& c : codewords)
		c = std::clamp(c, 0, kCodewordValues - 1);
}

} // namespace kxdecode
} // namespace ZXing
