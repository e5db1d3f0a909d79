// SPDX-License-Identifier: Apache-2.0
// kxbench on a tiny set: the sample with its text, the sample with a wrong text, and a picture
// without a code.
#include "ToolRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

using kxtest::RunTool;
using kxtest::TempDir;

const std::string kSampleText = "Hello from KXScanCode! This QR code was drawn by samples/MakeSample.cpp.";

struct TinySet
{
	TinySet()
	{
		std::filesystem::create_directories(dir.file("tiny"));
		std::filesystem::copy_file(KX_SAMPLE, dir.file("tiny/good.png"));
		dir.write("tiny/good.txt", kSampleText);
		std::filesystem::copy_file(KX_SAMPLE, dir.file("tiny/mislabelled.png"));
		dir.write("tiny/mislabelled.txt", kSampleText + "\r\n"); // bytes count: CRLF is not trimmed
		cv::imwrite(dir.file("tiny/empty.png"), cv::Mat(300, 400, CV_8UC1, cv::Scalar(200)));
	}
	TempDir dir;
};

// reader -> file -> outcome, from the CSV.
std::map<std::string, std::map<std::string, std::string>> ReadCsv(const std::string& path, std::string& header)
{
	std::ifstream in(path);
	std::getline(in, header);
	std::map<std::string, std::map<std::string, std::string>> out;
	for (std::string line; std::getline(in, line);) {
		std::vector<std::string> f;
		std::stringstream cells(line);
		for (std::string cell; std::getline(cells, cell, ',');)
			f.push_back(cell);
		if (f.size() == 6)
			out[f[2]][f[1]] = f[4];
	}
	return out;
}

TEST(KxBench, JudgesEveryReaderOnTheSamePictures)
{
	TinySet set;
	const std::string csv = set.dir.file("out.csv");
	const kxtest::ToolRun run = RunTool(KXBENCH, {"--csv", csv, "--frame", "1280x720", set.dir.file("tiny")});
	ASSERT_EQ(run.status, 0) << run.out << run.err;
	std::string header;
	const auto results = ReadCsv(csv, header);
	EXPECT_EQ(header, "set,file,reader,has_code,outcome,ms");
	for (const char* reader : {"engine", "engine-ext", "zxing", "opencv"})
		ASSERT_EQ(results.count(reader), 1u) << reader;
	for (const char* reader : {"engine", "engine-ext", "zxing"}) {
		const auto& r = results.at(reader);
		EXPECT_EQ(r.at("good.png"), "correct") << reader;
		EXPECT_EQ(r.at("mislabelled.png"), "wrong") << reader;
		EXPECT_EQ(r.at("empty.png"), "none") << reader;
	}
	EXPECT_NE(run.out.find("framed at 1280x720"), std::string::npos);
	EXPECT_NE(run.out.find("engine / peer"), std::string::npos) << run.out;
}

TEST(KxBench, MarkdownTableCountsTheSet)
{
	TinySet set;
	const kxtest::ToolRun run = RunTool(KXBENCH, {"--markdown", "--readers", "zxing", set.dir.file("tiny")});
	ASSERT_EQ(run.status, 0) << run.err;
	EXPECT_NE(run.out.find("| set | reader | pictures | codes | correct | wrong | missed | median ms | p95 ms |"), std::string::npos)
		<< run.out;
	EXPECT_NE(run.out.find("| tiny | zxing | 3 | 2 | 1 | 1 | 0 |"), std::string::npos) << run.out;
	EXPECT_EQ(run.out.find("| engine |"), std::string::npos); // only the readers asked for
}

TEST(KxBench, BadArgumentsExitTwo)
{
	TinySet set;
	EXPECT_EQ(RunTool(KXBENCH, {}).status, 2);
	EXPECT_EQ(RunTool(KXBENCH, {"--frame", "12x", set.dir.file("tiny")}).status, 2);
	EXPECT_EQ(RunTool(KXBENCH, {"--readers", "nosuch", set.dir.file("tiny")}).status, 2);
	EXPECT_EQ(RunTool(KXBENCH, {set.dir.file("nothing-here")}).status, 2);
	EXPECT_EQ(RunTool(KXBENCH, {"--help"}).status, 0);
}

} // namespace
