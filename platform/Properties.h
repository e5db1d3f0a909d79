// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace kx::platform {

// The longest property value plus its terminating zero, as on Android.
constexpr int PROP_VALUE_MAX = 92;

// Reads a system property into value (at least PROP_VALUE_MAX bytes) and returns the length of
// the value, 0 when it is unset (value is then left as it was). On host builds the properties
// come from the file named by KX_PROPERTIES_FILE, one "name=value" a line.
int PropertyGet(const char* name, char* value);

} // namespace kx::platform
