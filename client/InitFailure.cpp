// SPDX-License-Identifier: Apache-2.0
#include "client/InitFailure.h"

#include "KXHostPlatform.h"

#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace kxtools {

namespace {

// The model files Init could not open: it prints "open file PATH failed" for each.
std::string UnreadFiles(const std::string& printed)
{
	const std::string head = "open file ", tail = " failed";
	std::istringstream in(printed);
	std::vector<std::string> seen;
	std::string files;
	for (std::string line; std::getline(in, line);) {
		if (line.size() <= head.size() + tail.size() || line.compare(0, head.size(), head) != 0
		    || line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
			continue;
		const std::string file = line.substr(head.size(), line.size() - head.size() - tail.size());
		if (std::find(seen.begin(), seen.end(), file) != seen.end())
			continue;
		seen.push_back(file);
		files += (files.empty() ? "" : ", ") + file;
	}
	return files;
}

// The CPU adapter's first complaint on standard error ("PmNNAdapter: WHY"), or empty.
std::string AdapterComplaint(const std::string& printed)
{
	const std::string head = "PmNNAdapter: ";
	std::istringstream in(printed);
	for (std::string line; std::getline(in, line);)
		if (line.compare(0, head.size(), head) == 0)
			return line.substr(head.size());
	return {};
}

// The engine names a model file the adapter refused; the adapter alone says why.
std::string WithAdapterReason(const std::string& firstError, const std::string& printed)
{
	const std::string refused = "the adapter refused ";
	if (firstError.compare(0, refused.size(), refused) != 0)
		return firstError;
	const std::string why = AdapterComplaint(printed);
	return why.empty() ? firstError : firstError + ": " + why;
}

} // namespace

std::string CurrentVendorRoot()
{
	std::string root(KXGetVendorRoot(nullptr, 0) + 1, '\0');
	root.resize(KXGetVendorRoot(&root[0], root.size()));
	return root;
}

std::string DescribeInitFailure(int32_t result, const std::string& printed, const std::string& firstError)
{
	const std::string root = CurrentVendorRoot();
	const std::string why = "Init returned " + std::to_string(result) + " with the vendor root " + root;
	struct stat st
	{
	};
	if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
		return why + ": no such folder";
	const std::string files = UnreadFiles(printed);
	if (!files.empty())
		return why + ": cannot read " + files;
	return firstError.empty() ? why : why + ": " + WithAdapterReason(firstError, printed);
}

} // namespace kxtools
