// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace pm {

// Why the shared library at path cannot be mapped soundly, or empty when it can (or when it is no
// ELF file of this machine's byte order at all, which the loader itself refuses cleanly). The
// loader maps each loadable segment from the file: one that runs past the file's end would fault
// (SIGBUS) at the first touch instead of failing the open.
std::string LibraryFileProblem(const char* path);

} // namespace pm
