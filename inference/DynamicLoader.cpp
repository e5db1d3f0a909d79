// SPDX-License-Identifier: Apache-2.0
#include "inference/DynamicLoader.h"

#include "inference/LibraryFile.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace pm {

namespace {

// Our own refusal, which the next SystemError reports in place of the loader's.
thread_local std::string pendingRefusal;
thread_local std::string shownRefusal;

// A file named by path (a bare name is the loader's to search) is checked before it is mapped.
void* SystemOpen(const char* path, int flags)
{
	if (path && strchr(path, '/')) {
		std::string problem = LibraryFileProblem(path);
		if (!problem.empty()) {
			pendingRefusal = std::move(problem);
			return nullptr;
		}
	}
	return dlopen(path, flags);
}

void* SystemSymbol(void* handle, const char* name)
{
	return dlsym(handle, name);
}

char* SystemError()
{
	if (pendingRefusal.empty())
		return dlerror();
	shownRefusal.swap(pendingRefusal);
	pendingRefusal.clear();
	return &shownRefusal[0];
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
