// SPDX-License-Identifier: Apache-2.0
#pragma once

// What kxscan prints for one scanned or classified input: lines for people, the texts alone, or
// a JSON object.

#include "tools/common/EngineSession.h"

#include <set>
#include <string>
#include <vector>

namespace kxscan {

// One line for a Process scan; for an every-code scan one line per code (or one "no code" line).
std::vector<std::string> ScanLines(const std::string& name, const kxtools::ScanOutcome& outcome);
std::string ScanJson(const std::string& name, int frame, int width, int height, const kxtools::ScanOutcome& outcome);
// What the codes hold, as they are: every code's bytes, or Process's text of region 0.
std::vector<std::string> RawTexts(const kxtools::ScanOutcome& outcome);

std::string ClassLine(const std::string& name, const kxtools::ClassOutcome& outcome, const std::string& picturePath);
std::string ClassJson(const std::string& name, int frame, const kxtools::ClassOutcome& outcome,
                      const std::string& picturePath);
// What a class of GraphClassifyProcess says about the picture.
std::string ClassMeaning(int32_t cls);

// An input that could not be read, or (frame 0 or more) a video's frame the engine refused.
std::string ErrorJson(const std::string& name, const std::string& error, int frame = -1);

// Keeps the codes of the given symbologies (all when formats is empty); region 0's text and
// format go when its code does.
void KeepFormats(kxtools::ScanOutcome& outcome, const std::set<std::string>& formats);

// The text with line breaks, tabs, backslashes and other control bytes escaped, so that it stays
// on one line.
std::string OneLine(const std::string& text);

} // namespace kxscan
