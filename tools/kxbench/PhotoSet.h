// SPDX-License-Identifier: Apache-2.0
#pragma once

// The pictures of a benchmark run with their expected texts, grouped in sets by folder.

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
	std::string expected; // bytes of NAME.txt
};

// Loads every picture under the folders, framed when frame is not empty. Pictures that cannot be
// read are named on standard error and left out.
std::vector<Photo> LoadPhotos(const std::vector<std::string>& folders, cv::Size frame);

} // namespace kxbench
