// SPDX-License-Identifier: Apache-2.0
#include "platform/VendorRoot.h"

#include "KXHostPlatform.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#ifndef __ANDROID__
#include <dlfcn.h>
#endif

namespace kx::platform {

#ifndef __ANDROID__
namespace {

// The folder of the loaded file that holds this code (the library, or a program linking it in).
std::string OwnFolder()
{
	static const char anchor = 0;
	Dl_info info{};
	if (dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr)
		return ".";
	const std::string path = info.dli_fname;
	const size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace
#endif

namespace {

// The root a host program chose (KXSetVendorRoot), over the environment.
std::mutex g_chosenLock;
std::string g_chosen;

} // namespace

std::string VendorRoot()
{
#ifdef __ANDROID__
	return "/odm";
#else
	{
		std::lock_guard<std::mutex> lock(g_chosenLock);
		if (!g_chosen.empty())
			return g_chosen;
	}
	const char* env = getenv("KX_VENDOR_ROOT");
	if (env && *env)
		return env;
	return OwnFolder() + "/" KX_VENDOR_SUBDIR;
#endif
}

std::string VendorPath(const char* remainder)
{
	return VendorRoot() + remainder;
}

} // namespace kx::platform

extern "C" size_t KXGetVendorRoot(char* buffer, size_t capacity)
{
	const std::string root = kx::platform::VendorRoot();
	if (buffer && capacity > root.size())
		std::memcpy(buffer, root.c_str(), root.size() + 1);
	return root.size();
}

extern "C" void KXSetVendorRoot(const char* root)
{
	std::lock_guard<std::mutex> lock(kx::platform::g_chosenLock);
	kx::platform::g_chosen = root ? root : "";
}
