// SPDX-License-Identifier: Apache-2.0
#pragma once

// Where a QR code keeps what is not data: the modules of the format and version information, and
// the fixed patterns. A code's modules are a square 8-bit matrix, 1 for dark, indexed (row, column).

#include "decode/qr/QrFormat.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>

namespace kx::qr {

// The modules of one copy (0 beside the top-left finder, 1 split between the other two) of the
// format information, most significant bit first.
std::array<cv::Point, 15> FormatModules(int dimension, int copy);

// The modules of one copy (0 above the bottom-left finder's corner, 1 left of the top-right
// finder's) of the version information, most significant bit first.
std::array<cv::Point, 18> VersionModules(int dimension, int copy);

// The bits at the modules, the first most significant.
template <size_t N>
uint32_t ReadBits(const cv::Mat& modules, const std::array<cv::Point, N>& at)
{
	uint32_t bits = 0;
	for (const cv::Point& p : at)
		bits = (bits << 1) | (modules.at<uint8_t>(p) ? 1u : 0u);
	return bits;
}

template <size_t N>
void WriteBits(cv::Mat& modules, const std::array<cv::Point, N>& at, uint32_t bits)
{
	for (size_t i = 0; i < N; ++i)
		modules.at<uint8_t>(at[i]) = (bits >> (N - 1 - i)) & 1u;
}

// The format nearest to the two copies the modules carry.
Format FormatOfModules(const cv::Mat& modules);

// Draws the finder patterns with their separators, the timing patterns, the alignment patterns
// and the dark module of a version over the modules.
void DrawFixedPatterns(cv::Mat& modules, int version);

} // namespace kx::qr
