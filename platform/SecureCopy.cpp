// SPDX-License-Identifier: Apache-2.0
#include "platform/SecureCopy.h"

#include <cstring>

namespace kx {

// Copies only when the whole count fits; memmove lets source and destination overlap.
int memcpy_s(void* dest, size_t destMax, const void* src, size_t count)
{
	if (!dest || destMax == 0)
		return -1;
	if (!src || count > destMax) {
		memset(dest, 0, destMax);
		return -1;
	}
	if (count)
		memmove(dest, src, count);
	return 0;
}

} // namespace kx
