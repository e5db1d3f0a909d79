// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

namespace ZXing {
inline namespace kxdecode {

// Runs `read` on this thread. The installed library is built with its assertions on, and a few
// patterns make one fail, which aborts; inside `read` that abort returns false instead of ending
// the camera app. The frames it leaves are dropped without their destructors (their memory leaks):
// a rare cost next to losing the process. Aborts outside `read`, or on other threads, go on to
// whatever handled them before.
bool CatchAbort(const std::function<void()>& read);

} // namespace kxdecode
} // namespace ZXing
