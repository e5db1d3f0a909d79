// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "bench/kxbench/PhotoSet.h"
#include "bench/kxbench/Tally.h"

#include <ostream>
#include <string>
#include <vector>

namespace kxbench {

// The summaries as aligned text or Markdown tables: text sets with the engine's ratios to each
// peer, then located sets.
void WriteSummary(std::ostream& out, const std::vector<Summary>& summaries, const std::string& frame, bool markdown);

// The pictures whose read by this reader ended in an abort, as a note; empty when none did.
std::string AbortNote(const std::vector<Sample>& samples, const std::string& reader);

// One line per picture and reader: set,file,reader,has_code,outcome,ms, then for located sets
// codes,codes_read,false_texts (empty for text sets), then aborted.
bool WriteCsv(const std::string& path, const std::vector<Sample>& samples);

// One line per code of the located sets: set,file,code,x,y (its centre), then 1 or 0 per reader.
bool WriteCodesCsv(const std::string& path, const std::vector<Photo>& photos, const std::vector<Sample>& samples);

} // namespace kxbench
