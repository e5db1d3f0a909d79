// SPDX-License-Identifier: Apache-2.0
#pragma once

// The state of the guarded reads of a thread, shared by the guard and the library's redirected
// functions (decode/guard/LibraryHooks).

#include "decode/guard/LiveBlocks.h"

#include <functional>

namespace ZXing {
inline namespace kxdecode {

// Runs read on this thread as a guarded read: an assertion of the library inside it leaves the
// read (false); while tracking is on, what the library allocated in it and has not freed is then
// returned. Reads nest: each is left by the assertions of its own extent.
bool RunGuardedRead(const std::function<void()>& read, bool tracking);

// For the redirected functions: note a block the library allocated, or one freed by anyone.
void RecordBlock(void* block, BlockKind kind);
void ForgetBlock(void* block);

// For the redirected functions: a static or once-only initialiser of the library runs on this
// thread; what it allocates stays, and an assertion inside it cannot be left.
void BeginInitialiser();
void EndInitialiser();

// Leaves the innermost guarded read of this thread on the failed assertion, when it can be left
// safely; returns otherwise.
void LeaveOnAssertion(const char* assertion, const char* file, unsigned line);

// The same for a library function that was handed what it cannot process soundly (what: a static
// description); returns when the read cannot be left.
void LeaveOnUnsoundInput(const char* what);

} // namespace kxdecode
} // namespace ZXing
