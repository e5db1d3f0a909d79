// SPDX-License-Identifier: Apache-2.0
#pragma once

// What kxscan prints for one scanned or classified input: a line for people or a JSON object.

#include "tools/common/EngineSession.h"

#include <string>

namespace kxscan {

std::string ScanLine(const std::string& name, const kxtools::ScanOutcome& outcome);
std::string ScanJson(const std::string& name, int frame, int width, int height, const kxtools::ScanOutcome& outcome);

std::string ClassLine(const std::string& name, const kxtools::ClassOutcome& outcome, const std::string& picturePath);
std::string ClassJson(const std::string& name, int frame, const kxtools::ClassOutcome& outcome, const std::string& picturePath);

std::string ErrorJson(const std::string& name, const std::string& error);

// The text with line breaks, tabs, backslashes and other control bytes escaped, so that it stays
// on one line.
std::string OneLine(const std::string& text);

} // namespace kxscan
