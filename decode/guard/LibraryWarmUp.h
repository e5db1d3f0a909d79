// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace ZXing {
inline namespace kxdecode {

// Reads a small symbol of every format the library can write, once each as a guarded read, so that
// its statics and lazily built tables exist before the first read of a caller.
void WarmUpLibrary();

} // namespace kxdecode
} // namespace ZXing
