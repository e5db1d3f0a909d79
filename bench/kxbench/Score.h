// SPDX-License-Identifier: Apache-2.0
#pragma once

// One reader's results on one picture, judged by text or, in located sets, by place.

#include "bench/kxbench/PhotoSet.h"
#include "bench/kxbench/Tally.h"
#include "tools/common/CodeResult.h"

#include <string>
#include <vector>

namespace kxbench {

struct CodeHits
{
	std::vector<bool> read; // per code: some result's centre lies inside its corners
	int falseTexts = 0;     // results whose centre lies in no code, or that have no corners
};

// Every code is judged on its own: where codes overlap, one result may read several.
CodeHits LocateResults(const std::vector<kxtools::Quad>& codes, const std::vector<kxtools::CodeResult>& results);

Sample ScoreReading(const Photo& photo, const std::string& reader, const std::vector<kxtools::CodeResult>& results,
                    bool aborted, double ms);

} // namespace kxbench
