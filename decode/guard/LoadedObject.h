// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZXing {
inline namespace kxdecode {

// One object (the executable or a shared library) the dynamic linker has loaded.
struct LoadedObject
{
	std::uintptr_t base = 0; // the load bias
	const void* phdrs = nullptr;
	int phnum = 0;
	std::string name; // the path it was loaded from; empty for the executable
};

// The loaded object whose segments hold address; false when none does.
bool FindLoadedObject(const void* address, LoadedObject& out);

// The other loaded objects that the object's relocated entries lead into: whose code its calls
// run, including the copies of template functions another object provides first.
std::vector<LoadedObject> ImportedObjects(const LoadedObject& object);

// How many relocated entries of the object hold the address of the named function.
int CountImportSlots(const LoadedObject& object, const char* name);

// An imported function to point somewhere else.
struct ImportRedirect
{
	const char* name; // the symbol, without its version
	void* replacement;
	int rewritten = 0;    // entries that now hold replacement (set by RedirectImports)
	void** slots[4] = {}; // the first of them
};

// Points the object's relocated entries (PLT slots and GOT entries of functions) for each named
// import at its replacement, restoring the protection of read-only pages afterwards. Returns false
// when the object's dynamic section cannot be read or a page cannot be made writable.
bool RedirectImports(const LoadedObject& object, ImportRedirect* redirects, std::size_t count);

// Whether the entries RedirectImports rewrote for these redirects still hold their replacements.
bool ImportsStillRedirected(const ImportRedirect* redirects, std::size_t count);

} // namespace kxdecode
} // namespace ZXing
