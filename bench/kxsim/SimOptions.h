// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace kxsim {

struct SimOptions
{
	std::vector<std::string> readers; // names, "+zoom" for the zoom loop; empty: DefaultReaderNames()
	std::vector<std::string> clips;   // clip names or their beginnings; empty: every clip
	std::string csv;
	std::string framesDir; // write each clip's frames at zoom 1 there
	bool markdown = false;
	bool scenes = false; // print the scene table and stop
	bool verbose = false;
	bool help = false;
	std::string error;
};

SimOptions ParseSimOptions(int argc, char** argv);

// Every reader the simulator knows, with and without the zoom loop, in the table's order.
const std::vector<std::string>& AllReaderNames();
// Those a run without --readers uses: all but engine-ext+zoom, to keep the run short.
std::vector<std::string> DefaultReaderNames();

extern const char* const kSimUsage;

} // namespace kxsim
