// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace kxbench {

struct BenchOptions
{
	std::vector<std::string> folders;
	cv::Size frame;           // empty: pictures as they are
	std::string csv;          // per-picture results, when set
	std::string codes;        // per-code results of the located sets, when set
	bool markdown = false;
	std::vector<std::string> readers; // empty: every reader built in
	bool verbose = false;
	bool help = false;
	std::string error;
};

BenchOptions ParseBenchOptions(int argc, char** argv);

extern const char* const kBenchUsage;

} // namespace kxbench
