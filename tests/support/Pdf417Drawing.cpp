// SPDX-License-Identifier: Apache-2.0
#include "support/Pdf417Drawing.h"

#include <array>
#include <stdexcept>

// The library's decoder of one codeword pattern (17 modules, the first in bit 16, bars 1): its value
// 0 to 928, or -1. No installed header declares it.
namespace ZXing::Pdf417::CodewordDecoder {
int GetCodeword(int symbol);
}

namespace kxtest {

namespace {

constexpr int kValues = 929;
constexpr int kStart = 0x1fea8;                   // 17 modules: 81111113
constexpr int kStop = 0x3fa29, kStopModules = 18; // 711311121
constexpr int kQuiet = 4;

using Table = std::array<std::array<int, kValues>, 3>; // pattern by cluster 0, 3, 6 and value

// Every pattern of four bars and four spaces, 1 to 6 modules each, 17 in all.
void Patterns(int element, int used, int pattern, std::array<int, 8>& widths, Table& table)
{
	if (element == 8) {
		const int cluster = (widths[0] - widths[2] + widths[4] - widths[6] + 9) % 9;
		const int value = used == 17 && cluster % 3 == 0 ? ZXing::Pdf417::CodewordDecoder::GetCodeword(pattern) : -1;
		if (value >= 0 && value < kValues)
			table[size_t(cluster / 3)][size_t(value)] = pattern;
		return;
	}
	for (int w = 1; w <= 6 && used + w <= 17; ++w) {
		widths[size_t(element)] = w;
		const int bits = element % 2 == 0 ? (1 << w) - 1 : 0;
		Patterns(element + 1, used + w, (pattern << w) | bits, widths, table);
	}
}

const Table& PatternTable()
{
	static const Table table = [] {
		Table t{};
		std::array<int, 8> widths{};
		Patterns(0, 0, 0, widths, t);
		for (const auto& cluster : t)
			for (int pattern : cluster)
				if (pattern == 0)
					throw std::runtime_error("the library's decoder lacks a PDF417 codeword");
		return t;
	}();
	return table;
}

// The values of the left and right row indicators of row r.
std::array<int, 2> RowIndicators(const Pdf417Drawing& d, int r)
{
	const int base = 30 * (r / 3);
	const int rowsPart = (d.rows - 1) / 3, levelPart = d.ecLevel * 3 + (d.rows - 1) % 3, columnsPart = d.columns - 1;
	switch (r % 3) {
	case 0: return {base + rowsPart, base + columnsPart};
	case 1: return {base + levelPart, base + rowsPart};
	default: return {base + columnsPart, base + levelPart};
	}
}

// Draws the n modules of pattern (the first in its top bit) at module column x of rows y0 to y1.
void Modules(cv::Mat& image, int pattern, int n, int x, int y0, int y1, int module)
{
	for (int m = 0; m < n; ++m)
		if (pattern >> (n - 1 - m) & 1)
			image(cv::Range(y0, y1), cv::Range((x + m) * module, (x + m + 1) * module)).setTo(0);
}

} // namespace

cv::Mat DrawPdf417(const Pdf417Drawing& d)
{
	if (int(d.codewords.size()) != d.rows * d.columns)
		throw std::invalid_argument("DrawPdf417: rows x columns codewords");
	const Table& table = PatternTable();
	const int modules = 17 * (d.columns + 3) + kStopModules;
	cv::Mat image(d.rows * d.rowHeight + 2 * kQuiet * d.module, (modules + 2 * kQuiet) * d.module, CV_8UC1,
	              cv::Scalar(255));
	for (int r = 0; r < d.rows; ++r) {
		const int y1 = kQuiet * d.module + (r + 1) * d.rowHeight;
		const int y0 = y1 - (r == 0 ? d.firstRowHeight : d.rowHeight);
		const auto& cluster = table[size_t(r % 3)];
		const std::array<int, 2> indicators = RowIndicators(d, r);
		int x = kQuiet;
		Modules(image, kStart, 17, x, y0, y1, d.module);
		Modules(image, cluster[size_t(indicators[0])], 17, x += 17, y0, y1, d.module);
		for (int c = 0; c < d.columns; ++c)
			Modules(image, cluster[size_t(d.codewords[size_t(r * d.columns + c)])], 17, x += 17, y0, y1, d.module);
		Modules(image, cluster[size_t(indicators[1])], 17, x += 17, y0, y1, d.module);
		Modules(image, kStop, kStopModules, x + 17, y0, y1, d.module);
	}
	return image;
}

std::vector<int> UnsoundPdf417Codewords(int rows, int columns)
{
	static const std::vector<int> stream = {0,   900, 477, 699, 599, 571, 425, 843, 86,  397, 600, 853, 815, 721, 31,
	                                        426, 865, 420, 478, 146, 170, 36,  404, 863, 288, 704, 349, 184, 361, 792,
	                                        757, 230, 513, 334, 30,  212, 6,   455, 207, 144, 853, 808, 97,  820, 629};
	const size_t count = size_t(rows) * size_t(columns);
	if (rows < 1 || columns < 1 || count > stream.size())
		throw std::invalid_argument("UnsoundPdf417Codewords: at most 45 codewords");
	std::vector<int> codewords(stream.begin(), stream.begin() + long(count));
	codewords[0] = int(count);
	return codewords;
}

} // namespace kxtest
