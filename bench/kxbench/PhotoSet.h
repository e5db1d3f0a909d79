// SPDX-License-Identifier: Apache-2.0
#pragma once

// The pictures of a benchmark run with what each holds, grouped in sets by folder. A set is a
// text set (NAME.txt holds the expected text) or a located set (NAME.txt is a corner file); in
// either, a picture without a NAME.txt holds no code.

#include "tools/common/CodeResult.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace kxbench {

struct Photo
{
	std::string set;  // folder, relative to the argument it was found under
	std::string file; // file name inside the set
	cv::Mat gray;
	bool hasCode = false;
	std::string expected;             // text sets: bytes of NAME.txt
	bool located = false;             // scored by where the codes lie
	std::vector<kxtools::Quad> codes; // located sets: every code's corners, in pixels of gray
};

// Loads every picture under the folders, framed when frame is not empty (corners are moved
// with the picture). Pictures that cannot be read, whose corner file is malformed, or that have
// a text in a located set are named on standard error and left out.
std::vector<Photo> LoadPhotos(const std::vector<std::string>& folders, cv::Size frame);

} // namespace kxbench
