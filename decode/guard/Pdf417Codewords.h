// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

namespace ZXing {
inline namespace kxdecode {

// Whether zxing-cpp's PDF417 decoder can correct and decode these codewords soundly: each is a
// codeword value (0 to 928), the level is one of 0 to 8, and the symbol holds more codewords than
// the level's 2^(level + 1) error-correction ones. zxing-cpp 1.4 takes the count of data
// codewords from the row indicators; when they claim fewer codewords than the level needs, the
// count it writes into the first codeword is negative, and its field arithmetic then reads before
// its tables (a false text, or a fault; zxing-cpp 2.1 refuses such symbols).
bool Pdf417CodewordsSound(const std::vector<int>& codewords, int ecLevel);

// Brings every codeword into the decoder's range, for when a read cannot be left: no read outside
// its tables, though the symbol stays unsound.
void ClampPdf417Codewords(std::vector<int>& codewords);

} // namespace kxdecode
} // namespace ZXing
