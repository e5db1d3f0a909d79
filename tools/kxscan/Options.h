// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <opencv2/core.hpp>

#include <set>
#include <string>
#include <vector>

namespace kxscan {

struct Options
{
	std::vector<std::string> inputs;
	bool json = false;
	bool raw = false;   // the texts alone
	bool quiet = false; // only inputs that gave a text, no summary
	bool classify = false;
	bool extended = false; // every option, every code: the default, named
	bool fixed = false;    // Process alone, the phone's pipeline
	bool stream = false;   // a video or folder is one stream of frames
	bool verbose = false;
	bool help = false;
	bool man = false;
	bool version = false;
	std::set<std::string> formats; // empty: every symbology
	std::string annotateDir;       // empty: no annotated pictures
	std::string pictureDir;        // empty: no exported pictures (with classify)
	cv::Size frame;                // empty: pictures as they are
	int jobs = 1;                  // worker processes; 0: one per core
	std::string resumeFile;        // empty: every input is read
	std::string error;             // set when the arguments make no sense
};

Options ParseOptions(int argc, char** argv);

constexpr int kMaxJobs = 1024;

// The --help text; the manual page is made from it.
extern const char* const kUsage;

} // namespace kxscan
