// SPDX-License-Identifier: Apache-2.0
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kxtest {

// Gives a test its own directory: the constructor creates it, write fills it, and the destructor
// removes the tree, ignoring errors so that it cannot throw.
TempDir::TempDir()
{
	std::string pattern = (std::filesystem::temp_directory_path() / "kxtest-XXXXXX").string();
	// mkdtemp replaces the X's in place, so path_ is taken from pattern only afterwards.
	if (!mkdtemp(pattern.data()))
		throw std::runtime_error("mkdtemp failed");
	path_ = pattern;
}

TempDir::~TempDir()
{
	std::error_code ec;
	std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
	std::filesystem::path p = std::filesystem::path(path_) / name;
	std::filesystem::create_directories(p.parent_path());
	std::ofstream out(p, std::ios::binary);
	out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
	return p.string();
}

} // namespace kxtest
