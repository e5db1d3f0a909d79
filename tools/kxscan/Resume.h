// SPDX-License-Identifier: Apache-2.0
#pragma once

// --resume: the inputs an earlier run's JSON lines already hold a result for.

#include "tools/common/Inputs.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace kxscan {

struct Resumed
{
	std::set<std::string> done; // inputs with a result: a line that is not the input's own error
	uint64_t whole = 0;         // bytes up to the end of the last whole line
	uint64_t size = 0;
};

// Reads the lines of FILE; false, with the reason, when it cannot be read.
bool ReadResumed(const std::string& path, Resumed& resumed, std::string& error);

// The inputs not yet done, in their order.
std::vector<kxtools::Input> NotDone(const std::vector<kxtools::Input>& inputs, const Resumed& resumed);

// When standard output is FILE: appending, a last line cut short is cut off, so that the next
// line starts whole; writing over it, it is refused. False, with the reason, when it is refused
// or the cut fails.
bool PrepareOutput(const std::string& path, const Resumed& resumed, std::string& error);

} // namespace kxscan
