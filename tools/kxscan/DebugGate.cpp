// SPDX-License-Identifier: Apache-2.0
#include "tools/kxscan/DebugGate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace kxscan {

namespace {

// Set in the second run: the properties file to remove once the library has read it.
const char* const kTempVariable = "KXSCAN_DEBUG_PROPERTIES";

} // namespace

// Runs twice: the first pass writes the file, sets both variables and replaces the process; the
// second finds kTempVariable set, cleans up and returns to main.
void RestartWithDebugGate(char** argv)
{
	if (const char* written = std::getenv(kTempVariable)) {
		std::remove(written);
		unsetenv(kTempVariable);
		return;
	}
	std::error_code ec;
	std::string path = (std::filesystem::temp_directory_path(ec) / "kxscan-debug-XXXXXX").string();
	// mkstemp replaces the X's inside path itself, so path holds the real name afterwards.
	const int fd = mkstemp(path.data());
	if (fd < 0) {
		std::fprintf(stderr, "kxscan: cannot write a properties file (%s); the debug log stays closed\n",
		             std::strerror(errno));
		return;
	}
	const char props[] = "persist.sys.Velta.debug.on=1\nro.logsystem.usertype=3\n";
	// The string's terminating zero is not written.
	const bool written = write(fd, props, sizeof(props) - 1) == static_cast<ssize_t>(sizeof(props) - 1);
	close(fd);
	if (written) {
		setenv("KX_PROPERTIES_FILE", path.c_str(), 1);
		setenv(kTempVariable, path.c_str(), 1);
		// On success execv does not return, so the lines below run only after a failure and undo
		// the file and both variables.
		execv("/proc/self/exe", argv);
	}
	std::fprintf(stderr, "kxscan: cannot restart with the debug log open (%s)\n", std::strerror(errno));
	std::remove(path.c_str());
	unsetenv("KX_PROPERTIES_FILE");
	unsetenv(kTempVariable);
}

} // namespace kxscan
