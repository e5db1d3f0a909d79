// SPDX-License-Identifier: Apache-2.0
#include "inference/DynamicLoader.h"

#include <atomic>
#include <dlfcn.h>

namespace pm {

namespace {

// Routes dynamic library calls through a replaceable table of four functions, with the system's
// own as the default. The table in use is held in one atomic pointer.
void* SystemOpen(const char* path, int flags)
{
	return dlopen(path, flags);
}

void* SystemSymbol(void* handle, const char* name)
{
	return dlsym(handle, name);
}

char* SystemError()
{
	return dlerror();
}

int SystemClose(void* handle)
{
	return dlclose(handle);
}

const DynamicLoader systemLoader = {SystemOpen, SystemSymbol, SystemError, SystemClose};
std::atomic<const DynamicLoader*> currentLoader{&systemLoader};

} // namespace

const DynamicLoader& SystemLoader()
{
	return systemLoader;
}

void SetDynamicLoader(const DynamicLoader* loader)
{
	// Only the pointer is kept, so the given table must outlive its use.
	currentLoader.store(loader ? loader : &systemLoader);
}

const DynamicLoader& CurrentLoader()
{
	return *currentLoader.load();
}

} // namespace pm
