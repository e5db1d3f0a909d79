// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "foundation/records.h"

#include <vector>

namespace kx {

// Shows the regions to the hook a tool installed, if any.
void ShowRegions(const std::vector<ImageResult>& regions);

} // namespace kx
