// SPDX-License-Identifier: Apache-2.0
#pragma once

// Corner files: NAME.txt beside a picture that says where each code lies instead of what it says.
// Comment lines start with '#'; the first other line is "SETS", then one line per code with its
// four corners "x1 y1 x2 y2 x3 y3 x4 y4" in picture pixels.

#include "tools/common/CodeResult.h"

#include <string>
#include <vector>

namespace kxbench {

bool IsCornerFile(const std::string& content);

// The codes' corners. A line that is not eight numbers enclosing some area makes it false, with
// a message naming the line in error.
bool ParseCornerFile(const std::string& content, std::vector<kxtools::Quad>& codes, std::string& error);

} // namespace kxbench
