// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "decode/guard/LiveBlocks.h"

namespace ZXing {
inline namespace kxdecode {

enum class LibraryHooks
{
	Installed,    // the library's assertions leave guarded reads, whose allocations are tracked
	NoAssertions, // the library imports no assertion handler: nothing to guard, nothing changed
	Unavailable,  // cannot be done here (another libc, a static library): assertions end the process
};

// Points the installed zxing-cpp's entries for its assertion handler, its allocation functions and
// its initialiser guards at ours, and the deallocation entries of the objects whose code runs in
// guarded reads (zxing-cpp, the C++ runtime, this library); once, thread-safe. Says which it did
// (logged the first time).
LibraryHooks InstallLibraryHooks();

// Whether the deallocation entries still lead to us: when another party has rewritten them,
// blocks freed behind our back could be returned twice, so reads are not tracked.
bool LibraryHooksIntact();

// Whether this thread's last abandoned read was left by its PDF417 decoder on an unsound symbol
// (zxing-cpp 1.4's fault); clears the mark.
bool TakeUnsoundPdf417Leave();

// Returns a tracked block of an abandoned read the way it was allocated.
void ReleaseLibraryBlock(void* block, BlockKind kind);

} // namespace kxdecode
} // namespace ZXing
