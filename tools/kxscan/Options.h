// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace kxscan {

struct Options
{
	std::vector<std::string> inputs;
	bool json = false;
	bool classify = false;
	bool extended = false;
	bool verbose = false;
	bool help = false;
	bool version = false;
	std::string annotateDir; // empty: no annotated pictures
	std::string pictureDir;  // empty: no exported pictures (with classify)
	cv::Size frame;          // empty: pictures as they are
	std::string error;       // set when the arguments make no sense
};

Options ParseOptions(int argc, char** argv);

extern const char* const kUsage;

} // namespace kxscan
