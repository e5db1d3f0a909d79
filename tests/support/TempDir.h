// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace kxtest {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir
{
public:
	TempDir();
	~TempDir();
	TempDir(const TempDir&) = delete;
	TempDir& operator=(const TempDir&) = delete;

	const std::string& path() const { return path_; }
	std::string file(const std::string& name) const { return path_ + "/" + name; }
	// Writes bytes to name (creating parent directories) and returns the full path.
	std::string write(const std::string& name, const std::string& bytes) const;

private:
	std::string path_;
};

} // namespace kxtest
