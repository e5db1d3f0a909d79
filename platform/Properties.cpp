// SPDX-License-Identifier: Apache-2.0
#include "platform/Properties.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef __ANDROID__
#include <sys/system_properties.h>
#endif

namespace kx::platform {

#ifdef __ANDROID__

// Reads properties from the Android system, or elsewhere from the text file named by
// KX_PROPERTIES_FILE. There each lookup opens and scans the file again, so edits to it show up in
// the next call, and LookUp hands PropertyGet a trimmed value to copy out.
int PropertyGet(const char* name, char* value)
{
	return __system_property_get(name, value);
}

#else

namespace {

std::string Trim(const std::string& s)
{
	size_t b = s.find_first_not_of(" \t\r\n");
	if (b == std::string::npos)
		return {};
	size_t e = s.find_last_not_of(" \t\r\n");
	return s.substr(b, e - b + 1);
}

// The last line naming the property wins, as when Android reads several property files.
bool LookUp(const char* path, const char* name, std::string& found)
{
	FILE* f = fopen(path, "r");
	if (!f)
		return false;
	bool hit = false;
	char line[1024];
	while (fgets(line, sizeof(line), f)) {
		std::string text = Trim(line);
		if (text.empty() || text[0] == '#')
			continue;
		size_t eq = text.find('=');
		// The split is at the first '=', so "a = b=c" names a and has the value "b=c".
		if (eq == std::string::npos || Trim(text.substr(0, eq)) != name)
			continue;
		found = Trim(text.substr(eq + 1));
		hit = true;
	}
	fclose(f);
	return hit;
}

} // namespace

int PropertyGet(const char* name, char* value)
{
	const char* path = getenv("KX_PROPERTIES_FILE");
	std::string found;
	if (!name || !value || !path || !LookUp(path, name, found))
		return 0;
	// Cut to 91 bytes to leave room for the terminating zero. A property set to nothing also
	// returns 0, but value then becomes an empty string.
	size_t n = found.size() < PROP_VALUE_MAX - 1 ? found.size() : PROP_VALUE_MAX - 1;
	memcpy(value, found.data(), n);
	value[n] = '\0';
	return static_cast<int>(n);
}

#endif

} // namespace kx::platform
