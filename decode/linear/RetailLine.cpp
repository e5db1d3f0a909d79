// SPDX-License-Identifier: Apache-2.0
#include "decode/linear/RetailLine.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kx {

namespace {

// A stretch whose local levels differ by less than this has no edges.
constexpr float kFlat = 10.f;
// Quiet zones of at least this many modules (the symbologies ask for 7 to 11; a photo cuts some),
// guard runs and digits this far from their width.
constexpr float kQuietModules = 4.f;
constexpr float kGuardSlack = 0.6f;
constexpr float kDigitSlack = 0.3f;

// The L set's runs (space, bar, space, bar) of the digits 0 to 9; the G set's are their reverse,
// and the right half's (bar first) are the L set's.
constexpr std::array<std::array<int, 4>, 10> kL = {{{3, 2, 1, 1},
                                                    {2, 2, 2, 1},
                                                    {2, 1, 2, 2},
                                                    {1, 4, 1, 1},
                                                    {1, 1, 3, 2},
                                                    {1, 2, 3, 1},
                                                    {1, 1, 1, 4},
                                                    {1, 3, 1, 2},
                                                    {1, 2, 1, 3},
                                                    {3, 1, 1, 2}}};
// EAN-13's first digit, by the parity (G set: 1) of the six left digits, first digit highest.
constexpr std::array<int, 10> kFirstDigit = {0x00, 0x0B, 0x0D, 0x0E, 0x13, 0x19, 0x1C, 0x15, 0x16, 0x1A};

struct Edge
{
	float x;
	bool down; // light to dark: a bar starts
};

std::vector<Edge> Edges(const uint8_t* line, int width)
{
	std::vector<Edge> edges;
	const cv::Mat row(1, width, CV_8UC1, const_cast<uint8_t*>(line));
	cv::Mat light, dark;
	LocalLevels(row, light, dark);
	auto offset = [&](int x) {
		return float(line[x]) - 0.5f * (float(light.at<uint8_t>(0, x)) + float(dark.at<uint8_t>(0, x)));
	};
	for (int x = 0; x + 1 < width; ++x) {
		if (float(light.at<uint8_t>(0, x)) - float(dark.at<uint8_t>(0, x)) < kFlat)
			continue;
		const float a = offset(x), b = offset(x + 1);
		if ((a > 0.f) != (b > 0.f) && a != b && (edges.empty() || edges.back().down != (a > 0.f)))
			edges.push_back({float(x) + a / (a - b), a > 0.f});
	}
	return edges;
}

// A digit from its four runs: the two distances between similar edges in sevenths of its width
// name it within a set, save 1/7 and 2/8, which its bars' width tells apart. left: a left-half
// digit (space first, L or G set); else a right-half one (bar first, the L set's runs).
bool DecodeDigit(const float* r, bool left, int& value, bool& even)
{
	const float p = r[0] + r[1] + r[2] + r[3];
	const long t1 = std::lround(7.f * (r[0] + r[1]) / p), t2 = std::lround(7.f * (r[1] + r[2]) / p);
	const float bars = 7.f * (left ? r[1] + r[3] : r[0] + r[2]) / p;
	float best = 1e9f;
	for (int v = 0; v < 10; ++v)
		for (int g = 0; g < (left ? 2 : 1); ++g) {
			std::array<int, 4> m = kL[size_t(v)];
			if (g)
				std::reverse(m.begin(), m.end());
			if (m[0] + m[1] != t1 || m[1] + m[2] != t2)
				continue;
			const float miss = std::fabs(float(left ? m[1] + m[3] : m[0] + m[2]) - bars);
			if (miss < best)
				best = miss, value = v, even = g == 1;
		}
	return best < 1e9f;
}

bool Near(float run, float want, float module, float slack)
{
	return std::fabs(run - want * module) <= slack * module * std::max(1.f, want);
}

// `count` digits from runs[0], each 7 modules; parity gets a bit per G-set digit.
bool DecodeDigits(const float* runs, int count, bool left, float module, std::vector<int>& digits, int& parity)
{
	for (int i = 0; i < count; ++i) {
		const float* r = runs + 4 * i;
		int value = 0;
		bool even = false;
		if (!Near(r[0] + r[1] + r[2] + r[3], 7.f, module, kDigitSlack) || !DecodeDigit(r, left, value, even))
			return false;
		digits.push_back(value);
		parity = parity << 1 | int(even);
	}
	return true;
}

bool Guard(const float* runs, int count, float module)
{
	for (int i = 0; i < count; ++i)
		if (!Near(runs[i], 1.f, module, kGuardSlack))
			return false;
	return true;
}

// The check digit: weights 3 and 1 from the right of the data digits.
bool Checked(const std::vector<int>& digits)
{
	int sum = 0;
	for (size_t i = 0; i + 1 < digits.size(); ++i)
		sum += digits[digits.size() - 2 - i] * (i % 2 == 0 ? 3 : 1);
	return (10 - sum % 10) % 10 == digits.back();
}

struct Layout
{
	int runs, modules, half; // runs from the start guard to the end guard's last bar, digits a half
};
constexpr Layout kEan13{59, 95, 6}, kEan8{43, 67, 4};

// The symbol of this layout whose start guard's first bar is edge s, as (format, text).
bool DecodeAt(const std::vector<Edge>& e, size_t s, int width, const Layout& l, DecodedText& out)
{
	if (s + size_t(l.runs) >= e.size() || !e[s].down)
		return false;
	std::vector<float> runs(size_t(l.runs));
	for (size_t i = 0; i < runs.size(); ++i)
		runs[i] = e[s + i + 1].x - e[s + i].x;
	const float module = (e[s + size_t(l.runs)].x - e[s].x) / float(l.modules);
	const float before = s > 0 ? e[s].x - e[s - 1].x : e[s].x;
	const size_t last = s + size_t(l.runs);
	const float after = last + 1 < e.size() ? e[last + 1].x - e[last].x : float(width) - e[last].x;
	const int mid = 3 + 4 * l.half;
	if (before < kQuietModules * module || after < kQuietModules * module || !Guard(runs.data(), 3, module)
	    || !Guard(runs.data() + mid, 5, module) || !Guard(runs.data() + l.runs - 3, 3, module))
		return false;
	std::vector<int> digits;
	int parity = 0, right = 0;
	if (!DecodeDigits(runs.data() + 3, l.half, l.half == 6, module, digits, parity)
	    || !DecodeDigits(runs.data() + mid + 5, l.half, false, module, digits, right))
		return false;
	if (l.half == 6) {
		const auto first = std::find(kFirstDigit.begin(), kFirstDigit.end(), parity);
		if (first == kFirstDigit.end())
			return false;
		digits.insert(digits.begin(), int(first - kFirstDigit.begin()));
	} else if (parity != 0) {
		return false;
	}
	if (!Checked(digits))
		return false;
	out.text.clear();
	for (size_t i = l.half == 6 && digits[0] == 0 ? 1 : 0; i < digits.size(); ++i)
		out.text += char('0' + digits[i]);
	out.format = l.half == 4 ? "EAN-8" : digits[0] == 0 ? "UPC-A" : "EAN-13";
	out.bytes = out.text;
	out.content = ZXing::ContentType::Text;
	out.corners[0].x = e[s].x;
	out.corners[1].x = e[last].x;
	return true;
}

bool ReadForward(const uint8_t* line, int width, DecodedText& out)
{
	const std::vector<Edge> edges = Edges(line, width);
	for (size_t s = 0; s < edges.size(); ++s)
		if (DecodeAt(edges, s, width, kEan13, out) || DecodeAt(edges, s, width, kEan8, out))
			return true;
	return false;
}

} // namespace

bool ReadRetailLine(const uint8_t* line, int width, DecodedText& out)
{
	if (line == nullptr || width < kEan8.modules)
		return false;
	if (ReadForward(line, width, out))
		return true;
	std::vector<uint8_t> reversed(line, line + width);
	std::reverse(reversed.begin(), reversed.end());
	if (!ReadForward(reversed.data(), width, out))
		return false;
	out.corners[0].x = float(width - 1) - out.corners[0].x;
	out.corners[1].x = float(width - 1) - out.corners[1].x;
	return true;
}

void LocalLevels(const cv::Mat& rows, cv::Mat& light, cv::Mat& dark)
{
	const int w = std::max(9, rows.cols / 20) | 1;
	const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(w, 1));
	cv::dilate(rows, light, kernel);
	cv::erode(rows, dark, kernel);
	cv::blur(light, light, cv::Size(w, 1));
	cv::blur(dark, dark, cv::Size(w, 1));
}

} // namespace kx
