// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "foundation/Log.h"

#include <map>
#include <string>
#include <type_traits>
#include <utility>

namespace pm {

// The vendor adapter library, opened on first use; resolved addresses are cached by name,
// misses included, so each run costs map lookups and no loader calls.
class KX_EXPORT LibWrapper
{
public:
	explicit LibWrapper(const char* libName) : mLibName(libName) {}
	virtual ~LibWrapper();
	LibWrapper(const LibWrapper&) = delete;
	LibWrapper& operator=(const LibWrapper&) = delete;

	// The open handle; opens the library when needed. Null when it cannot be opened (retried next time).
	void* getHandle();
	// The address of the named function, or null.
	void* preFetchFunction(const char* name);

private:
	void* handle = nullptr;
	const char* mLibName; // not owned
	std::map<std::string, void*> symbols;
};

// The loader's pending error text, never null.
const char* LoaderErrorText();

template <typename Fn>
struct FunctionResult;
template <typename R, typename... A>
struct FunctionResult<R(A...)>
{
	using type = R;
};

// Calls the named adapter function, of type Fn, through wrapper. Without a wrapper, or when the
// library lacks the function, logs the failure and yields failValue.
template <typename Fn, typename... Args, typename R = typename FunctionResult<Fn>::type>
std::enable_if_t<!std::is_void_v<R>, R> invoke(LibWrapper* wrapper, const char* name,
                                               typename FunctionResult<Fn>::type failValue, Args&&... args)
{
	void* address = wrapper ? wrapper->preFetchFunction(name) : nullptr;
	if (!address) {
		KX_LOGE("%s(), failed to load sym %s : %s", "invoke", name, LoaderErrorText());
		return failValue;
	}
	return reinterpret_cast<Fn*>(address)(std::forward<Args>(args)...);
}

// The same for adapter functions that return nothing.
template <typename Fn, typename... Args, typename R = typename FunctionResult<Fn>::type>
std::enable_if_t<std::is_void_v<R>> invoke(LibWrapper* wrapper, const char* name, Args&&... args)
{
	void* address = wrapper ? wrapper->preFetchFunction(name) : nullptr;
	if (!address) {
		KX_LOGE("%s(), failed to load sym %s : %s", "invoke", name, LoaderErrorText());
		return;
	}
	reinterpret_cast<Fn*>(address)(std::forward<Args>(args)...);
}

} // namespace pm
