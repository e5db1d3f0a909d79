// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace kx::platform {

// The vendor partition's root: "/odm" on the phone. Host builds use the directory where the build
// stages the adapter and the models, unless KX_VENDOR_ROOT names another.
std::string VendorRoot();

// VendorRoot() followed by remainder, which starts with '/'.
std::string VendorPath(const char* remainder);

} // namespace kx::platform
