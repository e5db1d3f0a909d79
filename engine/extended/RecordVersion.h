// SPDX-License-Identifier: Apache-2.0
#pragma once

// Which version of ProcessExtended's records the caller's size holds. Every field of that version
// and the earlier ones is read or written, none beyond it; a new version adds its size here.

#include "KXScanCode.h"

#include <cstddef>

namespace kx {

// The last version whose whole record fits in size; 0 for null or below the first.
int VersionOf(const KXScanOptions* options);
int VersionOf(const KXScanReport* report);

// Bytes from one KXFrameCode entry to the next at options.codes; 0 when the stride is refused.
size_t CodeStride(const KXScanOptions& options);

} // namespace kx
