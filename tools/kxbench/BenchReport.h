// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "tools/kxbench/Tally.h"

#include <ostream>
#include <string>
#include <vector>

namespace kxbench {

// The summaries as aligned text or Markdown tables, with the engine's ratios to each peer.
void WriteSummary(std::ostream& out, const std::vector<Summary>& summaries, const std::string& frame, bool markdown);

// One line per picture and reader: set,file,reader,has_code,outcome,ms.
bool WriteCsv(const std::string& path, const std::vector<Sample>& samples);

} // namespace kxbench
