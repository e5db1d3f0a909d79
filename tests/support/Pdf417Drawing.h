// SPDX-License-Identifier: Apache-2.0
#pragma once

// PDF417 symbols drawn from their codewords, row indicators included, so that a test can draw what
// no writer makes: row indicators that claim another geometry or level than the symbol holds.

#include <opencv2/core.hpp>

#include <vector>

namespace kxtest {

struct Pdf417Drawing
{
	int rows = 3, columns = 2;  // of the data region, as drawn and as the row indicators say
	int ecLevel = 0;            // the error-correction level the row indicators claim
	std::vector<int> codewords; // rows x columns, row by row
	int module = 3;             // pixels a module
	int rowHeight = 9;          // pixels a row
	int firstRowHeight = 9;     // of which the first row keeps its last ones
};

// Black 0 on white 255, with a quiet zone of 4 modules on every side. The codeword patterns are the
// library's own: every pattern of 17 modules that its decoder maps to a value.
cv::Mat DrawPdf417(const Pdf417Drawing& drawing);

// A codeword stream that is no valid symbol: rows x columns codewords, the first (the length
// descriptor) holding their count. On a 15 x 3 symbol claiming level 6 (128 error-correction
// codewords for 45), and on a 3 x 2 one claiming level 2 (8 for 6), each with a first row one pixel
// high, zxing-cpp 1.4's decoder reads before its tables.
std::vector<int> UnsoundPdf417Codewords(int rows, int columns);

} // namespace kxtest
