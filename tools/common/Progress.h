// SPDX-License-Identifier: Apache-2.0
#pragma once

// A one-line progress display on standard error, only when it is a terminal.

#include <string>

namespace kxtools {

class Progress
{
public:
	explicit Progress(bool wanted);
	~Progress() { clear(); }
	// Shows "[done/total] name" (total 0 when unknown).
	void show(int done, int total, const std::string& name);
	// Removes the line, so that other output starts on a clean line.
	void clear();

private:
	bool active_;
	bool shown_ = false;
};

} // namespace kxtools
