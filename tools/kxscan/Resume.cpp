// SPDX-License-Identifier: Apache-2.0
#include "tools/kxscan/Resume.h"

#include "tools/common/Json.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kxscan {

namespace {

// A line's input, when it has a result for it: every line kxscan writes starts with the input,
// and an input that could not be read (not a frame the engine refused) has its error next.
bool ResultFor(const std::string& line, std::string& input)
{
	static const std::string head = "{\"input\":";
	size_t pos = head.size();
	if (line.compare(0, head.size(), head) != 0 || !kxtools::ReadJsonString(line, pos, input))
		return false;
	return line.compare(pos, 9, ",\"error\":") != 0;
}

} // namespace

bool ReadResumed(const std::string& path, Resumed& resumed, std::string& error)
{
	std::ifstream in(path, std::ios::binary);
	if (!in) {
		error = "cannot read " + path + ": " + std::strerror(errno);
		return false;
	}
	std::string line, input;
	while (std::getline(in, line)) {
		if (in.eof()) { // no newline: the run stopped while writing it
			resumed.size += line.size();
			break;
		}
		resumed.size += line.size() + 1;
		resumed.whole = resumed.size;
		if (ResultFor(line, input))
			resumed.done.insert(input);
	}
	if (in.bad()) {
		error = "cannot read " + path + ": " + std::strerror(errno);
		return false;
	}
	return true;
}

std::vector<kxtools::Input> NotDone(const std::vector<kxtools::Input>& inputs, const Resumed& resumed)
{
	std::vector<kxtools::Input> left;
	for (const kxtools::Input& in : inputs)
		if (resumed.done.count(in.path) == 0)
			left.push_back(in);
	return left;
}

bool PrepareOutput(const std::string& path, const Resumed& resumed, std::string& error)
{
	struct stat file, out;
	if (stat(path.c_str(), &file) != 0 || fstat(STDOUT_FILENO, &out) != 0 || file.st_dev != out.st_dev
	    || file.st_ino != out.st_ino)
		return true;
	const int flags = fcntl(STDOUT_FILENO, F_GETFL);
	if (flags < 0 || (flags & O_APPEND) == 0) {
		if (resumed.size == 0)
			return true;
		error = "standard output would write over " + path + "; append to it (>> " + path + ")";
		return false;
	}
	if (resumed.whole < resumed.size && ftruncate(STDOUT_FILENO, static_cast<off_t>(resumed.whole)) != 0) {
		error = "cannot cut the last line short of " + path + ": " + std::strerror(errno);
		return false;
	}
	return true;
}

} // namespace kxscan
