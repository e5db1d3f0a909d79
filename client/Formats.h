// SPDX-License-Identifier: Apache-2.0
#pragma once

// The symbologies a caller chooses (kxscan --formats, the bindings' formats), named as the engine
// reports them (zxing-cpp's names) or as zbarimg names them.

#include <set>
#include <string>

namespace kxtools {

// Reads a comma-separated list into the engine's names; false, with the unknown name in error,
// when one is not a symbology.
bool ParseFormats(const std::string& list, std::set<std::string>& formats, std::string& error);

// Every name ParseFormats takes, for the help text.
std::string KnownFormats();

} // namespace kxtools
