// SPDX-License-Identifier: Apache-2.0
#include "support/Pbm.h"

#include <fstream>
#include <stdexcept>
#include <vector>

namespace kxtest {

cv::Mat ReadPbm(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::string magic;
	int width = 0, height = 0;
	in >> magic >> width >> height;
	// Skips the single whitespace byte after the height; otherwise the pixels would start one byte
	// early.
	in.get();
	if (magic != "P4" || width <= 0 || height <= 0)
		throw std::runtime_error("not a PBM file: " + path);
	// Rows are padded to whole bytes: width 10 takes 2.
	const int stride = (width + 7) / 8;
	std::vector<char> row(stride);
	cv::Mat image(height, width, CV_8UC1);
	for (int y = 0; y < height; ++y) {
		in.read(row.data(), stride);
		// The top bit is leftmost, so x = 10 reads bit 5 of byte 1; a set bit becomes black.
		for (int x = 0; x < width; ++x)
			image.at<uint8_t>(y, x) = (static_cast<uint8_t>(row[x / 8]) >> (7 - x % 8)) & 1 ? 0 : 255;
	}
	if (!in)
		throw std::runtime_error("truncated PBM file: " + path);
	return image;
}

std::string LibraryAbortPbm()
{
	return std::string(KX_TEST_ROOT) + "/decode/data/library-abort.pbm";
}

} // namespace kxtest
