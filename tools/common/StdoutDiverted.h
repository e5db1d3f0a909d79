// SPDX-License-Identifier: Apache-2.0
#pragma once

// Keeps what libraries print on standard output off the tools' result stream while it lives.

namespace kxtools {

class StdoutDiverted
{
public:
	enum Target { ToStderr, ToNowhere };
	explicit StdoutDiverted(Target target);
	~StdoutDiverted();
	StdoutDiverted(const StdoutDiverted&) = delete;
	StdoutDiverted& operator=(const StdoutDiverted&) = delete;

private:
	int saved_ = -1;
};

} // namespace kxtools
