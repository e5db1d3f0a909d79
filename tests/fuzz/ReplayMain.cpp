// SPDX-License-Identifier: Apache-2.0
// Runs a fuzz target once over every file of the folders (or files) named on the command line:
// the seed corpus and the inputs that once failed stay tests in every build.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

static int RunFile(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in) {
		fprintf(stderr, "cannot read %s\n", path.c_str());
		return 1;
	}
	std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
	return 0;
}

int main(int argc, char** argv)
{
	if (LLVMFuzzerInitialize)
		LLVMFuzzerInitialize(&argc, &argv);
	int failures = 0, runs = 0;
	for (int i = 1; i < argc; ++i) {
		fs::path arg(argv[i]);
		if (!fs::exists(arg))
			continue; // a target without regressions yet has no folder
		std::vector<fs::path> files;
		if (fs::is_directory(arg)) {
			for (const auto& entry : fs::directory_iterator(arg))
				if (entry.is_regular_file())
					files.push_back(entry.path());
		} else {
			files.push_back(arg);
		}
		std::sort(files.begin(), files.end());
		for (const auto& f : files) {
			failures += RunFile(f);
			++runs;
		}
	}
	printf("%d inputs replayed\n", runs);
	return failures == 0 && runs > 0 ? 0 : 1;
}
