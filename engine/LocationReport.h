// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "foundation/records.h"

#include <string>

namespace kx {
// The location text: "score:0,coordinatex:X,...,category:N".
std::string LocationText(const CodePointLocationInfo& info);
} // namespace kx

// Writes the location report into the caller's record. Returns 0, or -1 when a text did not fit:
// that field is then zero-filled and the fields of later steps keep what the caller put there.
int32_t processPointData2String(const CodePointLocationInfo& info, PointLocationInfo* out);
