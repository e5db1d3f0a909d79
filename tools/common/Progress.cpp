// SPDX-License-Identifier: Apache-2.0
#include "tools/common/Progress.h"

#include <cstdio>
#include <unistd.h>

namespace kxtools {

// Keeps one status line on a terminal's standard error, which show rewrites in place and clear,
// also run by the destructor, erases if something was shown.
Progress::Progress(bool wanted) : active_(wanted && isatty(STDERR_FILENO)) {}

void Progress::show(int done, int total, const std::string& name)
{
	if (!active_)
		return;
	// Results already written to standard output come out before the status line is redrawn.
	std::fflush(stdout);
	// A longer name keeps its last 57 bytes after the three dots, 60 in all.
	std::string shortName = name.size() > 60 ? "..." + name.substr(name.size() - 57) : name;
	if (total > 0)
		std::fprintf(stderr, "\r\033[K[%d/%d] %s", done, total, shortName.c_str());
	else
		std::fprintf(stderr, "\r\033[K[%d] %s", done, shortName.c_str());
	std::fflush(stderr);
	shown_ = true;
}

void Progress::clear()
{
	if (!shown_)
		return;
	std::fprintf(stderr, "\r\033[K");
	std::fflush(stderr);
	shown_ = false;
}

} // namespace kxtools
