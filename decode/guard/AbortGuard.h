// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

namespace ZXing {
inline namespace kxdecode {

// Runs `read`, a call into zxing-cpp, on this thread as a guarded read. The installed library keeps
// its assertions, and a few patterns make one fail; inside `read` that failure returns false
// instead of ending the camera app, and what the library allocated in the read and had not freed
// is returned. Nothing else is caught: std::terminate, abort(), signals and the C library's own
// checks act as they would without the guard. Guards nest.
//
// The first call redirects the library's assertion handler and allocation functions and reads a
// few symbols (LibraryHooks, LibraryWarmUp beside this file); where that cannot be done, or the
// library was built without assertions, `read` just runs. See docs/library-assertions.md.
//
// Inside `read`, only call the library and hand its return values out (move them into the
// caller's variables last): every zxing-cpp object of a read must be created inside it, and a
// value handed out before a later call fails would be returned as well.
bool CatchAbort(const std::function<void()>& read);

} // namespace kxdecode
} // namespace ZXing
