// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>

namespace kx {

// Bounded copy with the semantics of the secure C library's memcpy_s: copies count bytes into a
// destination of destMax bytes and returns 0; a null argument or a count above destMax returns
// non-zero, and the destination (when there is one) is then zero-filled.
int memcpy_s(void* dest, size_t destMax, const void* src, size_t count);

} // namespace kx
