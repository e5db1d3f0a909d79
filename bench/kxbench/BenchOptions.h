// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

#include <string>
#include <vector>

namespace kxbench {

// What engine-ext sets in its options record; 0 keeps a field as engine-ext has it (every option,
// the engine's defaults for the limits).
struct ExtendedTuning
{
	uint32_t flags = 0;
	int32_t maxRegions = 0;
	int32_t retryBudgetMs = 0;
	int32_t smallCodesBudgetMs = 0;
	bool any() const { return flags || maxRegions || retryBudgetMs || smallCodesBudgetMs; }
};

struct BenchOptions
{
	std::vector<std::string> folders;
	cv::Size frame;    // empty: pictures as they are
	std::string csv;   // per-picture results, when set
	std::string codes; // per-code results of the located sets, when set
	bool markdown = false;
	bool cpuTime = false;             // the process's CPU time per read instead of wall-clock
	std::vector<std::string> readers; // empty: every reader built in
	ExtendedTuning ext;
	bool verbose = false;
	bool help = false;
	std::string error;
};

BenchOptions ParseBenchOptions(int argc, char** argv);

extern const char* const kBenchUsage;

} // namespace kxbench
