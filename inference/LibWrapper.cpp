// SPDX-License-Identifier: Apache-2.0
#include "inference/LibWrapper.h"

#include "inference/DynamicLoader.h"

#include <dlfcn.h>

namespace pm {

// Opens a library on first need, looks up functions in it and closes it on destruction. Addresses
// it has handed out must not be used after that.
LibWrapper::~LibWrapper()
{
	KX_LOGI("enter ~LibWrapper()");
	if (handle)
		CurrentLoader().close(handle);
}

void* LibWrapper::getHandle()
{
	if (handle)
		return handle;
	const DynamicLoader& loader = CurrentLoader();
	// Reading the error also clears it, so a stale message cannot be taken for this open's
	// failure.
	loader.error();
	if (!mLibName) {
		KX_LOGE("%s(), mLibName is nullptr", "getHandle");
		return nullptr;
	}
	// RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here
	// rather than at a later call.
	handle = loader.open(mLibName, RTLD_NOW);
	if (!handle) {
		const char* error = loader.error();
		KX_LOGE("%s(), failed to load lib %s : %s", "getHandle", mLibName, error ? error : "unknown error");
		return nullptr;
	}
	KX_LOGD("%s(), success to load lib %s", "getHandle", mLibName);
	return handle;
}

void* LibWrapper::preFetchFunction(const char* name)
{
	if (!name)
		return nullptr;
	auto cached = symbols.find(name);
	if (cached != symbols.end())
		return cached->second;
	void* library = getHandle();
	if (!library)
		return nullptr;
	// The loader's error stays pending for invoke's message.
	void* address = CurrentLoader().symbol(library, name);
	symbols.emplace(name, address);
	return address;
}

const char* LoaderErrorText()
{
	const char* error = CurrentLoader().error();
	return error ? error : "symbol not resolved";
}

} // namespace pm
