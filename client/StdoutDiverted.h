// SPDX-License-Identifier: Apache-2.0
#pragma once

// Keeps what libraries print on standard output off the tools' result stream while it lives; or,
// given standard error, keeps other libraries' warnings off the user's terminal.

#include <string>
#include <unistd.h>

namespace kxtools {

class StdoutDiverted
{
public:
	enum Target
	{
		ToStderr,
		ToNowhere,
		ToCapture
	};
	explicit StdoutDiverted(Target target, int fd = STDOUT_FILENO);
	~StdoutDiverted() { finish(); }
	StdoutDiverted(const StdoutDiverted&) = delete;
	StdoutDiverted& operator=(const StdoutDiverted&) = delete;

	// Puts the descriptor back; returns what was written meanwhile (ToCapture; empty otherwise).
	std::string finish();

private:
	int fd_;
	int saved_ = -1;
	int capture_ = -1;
};

} // namespace kxtools
