// SPDX-License-Identifier: Apache-2.0
#include "decode/guard/AbortGuard.h"

#include "decode/guard/GuardedRead.h"
#include "decode/guard/LibraryHooks.h"
#include "decode/guard/LibraryWarmUp.h"

namespace ZXing {
// Runs a library call under the assertion guard, which the first call sets up for the whole
// process.
inline namespace kxdecode {

bool CatchAbort(const std::function<void()>& read)
{
	static const bool guarded = [] {
		if (InstallLibraryHooks() != LibraryHooks::Installed)
			return false;
		WarmUpLibrary();
		return true;
	}();
	if (!guarded) {
		read();
		return true;
	}
	// Asked anew for each read, since tracking depends on the hooks still being intact.
	return RunGuardedRead(read, LibraryHooksIntact());
}

} // namespace kxdecode
} // namespace ZXing
