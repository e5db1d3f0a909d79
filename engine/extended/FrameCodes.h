// SPDX-License-Identifier: Apache-2.0
#pragma once

// The codes of one frame, each once.

#include "engine/ScanRequest.h"

#include <vector>

namespace kx {

// Whether two reads are of one symbol: the same symbology and text, each centre inside the other's
// corners or the other's inside its own.
bool SameCode(const RegionRead& a, const RegionRead& b);

// Appends code unless the list holds it already; returns whether it was new.
bool AddCode(std::vector<FrameCode>& codes, const FrameCode& code);

} // namespace kx
