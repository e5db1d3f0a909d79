// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace kx::platform {

// The vendor partition's root: "/odm" on the phone. On a host, the root KXSetVendorRoot chose, else
// KX_VENDOR_ROOT when set, else the
// folder KXScanCode/vendor beside the library itself: where the build stages the adapter and the
// models, and where an install puts them under its prefix.
std::string VendorRoot();

// VendorRoot() followed by remainder, which starts with '/'.
std::string VendorPath(const char* remainder);

} // namespace kx::platform
