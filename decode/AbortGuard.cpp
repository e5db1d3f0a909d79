// SPDX-License-Identifier: Apache-2.0
#include "decode/AbortGuard.h"

#include "decode/GuardedRead.h"
#include "decode/LibraryHooks.h"
#include "decode/LibraryWarmUp.h"

namespace ZXing {
// Runs a library call under the guard when the hooks could be installed, and plainly otherwise.
// The setup is tried once, and later calls reuse its outcome.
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
	return RunGuardedRead(read, LibraryHooksIntact());
}

} // namespace kxdecode
} // namespace ZXing
