// SPDX-License-Identifier: Apache-2.0
// For tests of debug messages: the library fixes its debug gate when it loads, so a test program
// that links this restarts itself once, before any test runs, with the properties that open it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool RestartWithOpenGate()
{
	if (getenv("KX_PROPERTIES_FILE"))
		return false;
	setenv("KX_PROPERTIES_FILE", KX_TEST_SUPPORT_DIR "/debug.properties", 1);

	std::ifstream in("/proc/self/cmdline", std::ios::binary);
	std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::vector<std::string> args;
	for (size_t start = 0; start < all.size();) {
		size_t end = all.find('\0', start);
		if (end == std::string::npos)
			end = all.size();
		args.push_back(all.substr(start, end - start));
		start = end + 1;
	}
	// Under an emulator (cross builds) the program is restarted through it.
	std::vector<std::string> command;
	std::istringstream emulator(KX_TEST_EMULATOR);
	for (std::string word; emulator >> word;)
		command.push_back(word);
	const bool emulated = !command.empty();
	if (emulated) {
		char self[4096];
		ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
		if (n <= 0 || args.empty())
			return false;
		args[0].assign(self, static_cast<size_t>(n));
	}
	command.insert(command.end(), args.begin(), args.end());
	std::vector<char*> argv;
	for (auto& a : command)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	fflush(nullptr);
	if (emulated)
		execvp(argv[0], argv.data());
	else
		execv("/proc/self/exe", argv.data());
	perror("execv");
	return false;
}

const bool gRestarted = RestartWithOpenGate();

} // namespace
