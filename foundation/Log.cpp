// SPDX-License-Identifier: Apache-2.0
#include "foundation/Log.h"
#include "platform/Properties.h"

#include <cstring>

namespace kx {

namespace {

// Returns whether the property holds exactly the one character of one of the accepted values.
bool PropertyIsOneOf(int (*propertyGet)(const char*, char*), const char* name, const char* accepted)
{
	char value[platform::PROP_VALUE_MAX];
	memset(value, 0, sizeof(value));
	value[0] = '0';
	if (propertyGet(name, value) != 1)
		return false;
	return value[1] == '\0' && value[0] != '\0' && strchr(accepted, value[0]) != nullptr;
}

} // namespace

bool ComputeDebugGate(int (*propertyGet)(const char* name, char* value))
{
	return PropertyIsOneOf(propertyGet, "persist.sys.Velta.debug.on", "1")
	       && PropertyIsOneOf(propertyGet, "ro.logsystem.usertype", "35");
}

bool DebugLogEnabled()
{
	static const bool gate = ComputeDebugGate(platform::PropertyGet);
	return gate;
}

namespace {
// Decide the gate while the library loads, not at the first debug message.
const bool gGateAtLoad = DebugLogEnabled();
} // namespace

} // namespace kx
