// SPDX-License-Identifier: Apache-2.0
// A library file whose loadable segments run past its end is refused before the loader maps it
// (the mapping would raise SIGBUS at the first touch); files the loader refuses cleanly pass on.
#include "inference/LibWrapper.h"
#include "inference/LibraryFile.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "testadapter/TestAdapter.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace {

// Past the headers, inside the loaded code (a cut at half the file may fall in debug sections,
// which are not loaded).
constexpr size_t kCut = 8192;

std::string Bytes(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes)
{
	std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The library with its first loadable segment's file offset moved near the top of the range.
std::string WrappingSegment(std::string elf)
{
	Elf64_Ehdr header;
	memcpy(&header, elf.data(), sizeof header);
	for (size_t i = 0; i < header.e_phnum; ++i) {
		Elf64_Phdr segment;
		const size_t at = header.e_phoff + i * sizeof segment;
		memcpy(&segment, elf.data() + at, sizeof segment);
		if (segment.p_type == PT_LOAD) {
			segment.p_offset = ~uint64_t(0) - 16;
			memcpy(&elf[at], &segment, sizeof segment);
			break;
		}
	}
	return elf;
}

struct Case
{
	const char* name;
	std::function<std::string(const std::string& whole)> bytes;
	const char* problem; // the start of what is wrong; empty: left to the loader
};

const Case kCases[] = {
	{"whole", [](const std::string& w) { return w; }, ""},
	{"cut after its first pages", [](const std::string& w) { return w.substr(0, kCut); }, "loadable segment "},
	{"cut in the ELF header", [](const std::string& w) { return w.substr(0, 30); }, "the ELF header ends at byte "},
	{"cut in the program headers", [](const std::string& w) { return w.substr(0, 80); },
     "the program header table ends at byte "},
	{"segment offset wraps", WrappingSegment, "loadable segment "},
	{"not an ELF file", [](const std::string&) { return std::string("text, not a library\n"); }, ""},
	{"empty", [](const std::string&) { return std::string(); }, ""},
};

} // namespace

TEST(LibraryFile, SegmentsBeyondTheFileAreFound)
{
	kxtest::TempDir dir;
	const std::string whole = Bytes(kxtest::adapter::LibraryPath());
	ASSERT_GT(whole.size(), 4096u);
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.name);
		const std::string path = dir.file("lib.so");
		Write(path, c.bytes(whole));
		const std::string problem = pm::LibraryFileProblem(path.c_str());
		if (*c.problem == '\0')
			EXPECT_EQ(problem, "");
		else
			EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
	}
	EXPECT_EQ(pm::LibraryFileProblem(dir.file("absent.so").c_str()), "");
}

// Opened through the wrapper, a cut library fails the open with the reason, naming the file.
TEST(LibraryFile, CutLibraryFailsTheOpenNamingIt)
{
	kxtest::TempDir dir;
	kxtest::LogCapture log;
	const std::string whole = Bytes(kxtest::adapter::LibraryPath());
	const std::string path = dir.file("libPmNNAdapter.so");
	Write(path, whole.substr(0, kCut));
	pm::LibWrapper wrapper(path.c_str());
	EXPECT_EQ(wrapper.getHandle(), nullptr);
	EXPECT_TRUE(log.containsSubstring("getHandle(), failed to load lib " + path + " : loadable segment ")) << path;
	EXPECT_TRUE(log.containsSubstring(" bytes: it is cut short"));
}
