// SPDX-License-Identifier: Apache-2.0
#pragma once

// Why Init failed, in one line, from what it printed while it ran and the first error it logged.

#include <cstdint>
#include <string>

namespace kxtools {

// "Init returned -1 with the vendor root ROOT: " and "no such folder" when there is none, else
// "cannot read FILE[, FILE...]" when Init printed model files it could not open, else the first
// error it logged (with the adapter's reason when that error is a model file the adapter refused);
// the vendor root is the one the library looks in now (KXGetVendorRoot).
std::string DescribeInitFailure(int32_t result, const std::string& printed, const std::string& firstError);

// The vendor root the library looks in now.
std::string CurrentVendorRoot();

} // namespace kxtools
