// SPDX-License-Identifier: Apache-2.0
#pragma once

// What the engine returned, as kxbench's results.

#include "tools/common/CodeResult.h"
#include "tools/common/EngineSession.h"

#include <vector>

namespace kxbench {

// Process: region 0's text, placed on the region's crop box of the location record.
std::vector<kxtools::CodeResult> ProcessResults(const kxtools::ScanOutcome& outcome);

// ProcessExtended: region 0's full text and symbology, placed as for Process.
std::vector<kxtools::CodeResult> ExtendedResults(const kxtools::ScanOutcome& outcome);

// ProcessExtended with every code: each code at its corners.
std::vector<kxtools::CodeResult> EveryCodeResults(const kxtools::ScanOutcome& outcome);

} // namespace kxbench
