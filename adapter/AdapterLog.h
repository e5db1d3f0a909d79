// SPDX-License-Identifier: Apache-2.0
#pragma once

// The adapter is a stand-alone vendor library (it never links the engine), so it reports its
// refusals the way such a library does: one line on standard error.
namespace pmnn {

void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace pmnn
