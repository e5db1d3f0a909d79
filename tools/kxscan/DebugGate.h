// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace kxscan {

// The engine decides at load time whether it writes debug messages, from the properties file that
// KX_PROPERTIES_FILE names. The library is already loaded when main runs, so this writes such a
// file and runs the program again with the variable set; it returns only in that second run (or
// when starting it failed, with a warning). Call it first thing in main.
void RestartWithDebugGate(char** argv);

} // namespace kxscan
