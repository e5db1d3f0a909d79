// The decode messages are debug messages, and the library fixes its debug gate when it loads. So
// before any test runs, this program restarts itself once with the properties that open the gate.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool RestartWithOpenGate()
{
	if (getenv("KX_PROPERTIES_FILE"))
		return false;
	setenv("KX_PROPERTIES_FILE", KX_TEST_SOURCE_DIR "/debug.properties", 1);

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
	std::vector<char*> argv;
	for (auto& a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	fflush(nullptr);
	execv("/proc/self/exe", argv.data());
	perror("execv");
	return false;
}

const bool gRestarted = RestartWithOpenGate();

} // namespace
