// SPDX-License-Identifier: Apache-2.0
#include "platform/VendorRoot.h"

#include <cstdlib>

namespace kx::platform {

std::string VendorRoot()
{
#ifdef __ANDROID__
	return "/odm";
#else
	const char* env = getenv("KX_VENDOR_ROOT");
	if (env && *env)
		return env;
	return KX_VENDOR_ROOT_DEFAULT;
#endif
}

std::string VendorPath(const char* remainder)
{
	return VendorRoot() + remainder;
}

} // namespace kx::platform
