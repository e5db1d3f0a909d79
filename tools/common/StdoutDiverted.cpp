// SPDX-License-Identifier: Apache-2.0
#include "tools/common/StdoutDiverted.h"

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace kxtools {

// Swaps the descriptor under standard output and puts it back on destruction. Both ends flush cout
// and stdout first, so buffered text goes where it was meant to. If saving the descriptor fails,
// nothing is diverted.
StdoutDiverted::StdoutDiverted(Target target)
{
	std::cout.flush();
	std::fflush(stdout);
	saved_ = dup(STDOUT_FILENO);
	const int to = target == ToStderr ? dup(STDERR_FILENO) : open("/dev/null", O_WRONLY);
	if (saved_ >= 0 && to >= 0)
		dup2(to, STDOUT_FILENO);
	if (to >= 0)
		close(to);
}

StdoutDiverted::~StdoutDiverted()
{
	std::cout.flush();
	std::fflush(stdout);
	if (saved_ >= 0) {
		dup2(saved_, STDOUT_FILENO);
		close(saved_);
	}
}

} // namespace kxtools
