// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace pm {

// The loader calls a LibWrapper makes. Tests replace them to watch what reaches the loader.
struct DynamicLoader
{
	void* (*open)(const char* path, int flags);
	void* (*symbol)(void* handle, const char* name);
	char* (*error)();
	int (*close)(void* handle);
};

// The system's dlopen, dlsym, dlerror and dlclose.
const DynamicLoader& SystemLoader();

// The loader every wrapper uses from now on; null restores the system's.
void SetDynamicLoader(const DynamicLoader* loader);
const DynamicLoader& CurrentLoader();

} // namespace pm
