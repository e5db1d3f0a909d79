// SPDX-License-Identifier: Apache-2.0
// kxbench on tiny sets: the sample with its text, the sample with a wrong text, and a picture
// without a code; and the sample in a located set, beside a text set.
#include "ToolRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

using kxtest::RunTool;
using kxtest::TempDir;
using kxtest::kSampleText;

// Runs the benchmark tool on small picture sets built in a temporary directory, then checks its
// exit status, its printed tables and the CSV files it writes. TinySet is judged by comparing
// texts, while LocatedSets adds pictures whose codes are marked by corner points. ReadRows splits
// a CSV into cells and ReadCsv indexes the outcomes by reader and file, so that tests can look
// them up.
struct TinySet
{
	TinySet()
	{
		// The directory has to exist before copy_file, which does not create parents.
		std::filesystem::create_directories(dir.file("tiny"));
		std::filesystem::copy_file(KX_SAMPLE, dir.file("tiny/good.png"));
		dir.write("tiny/good.txt", kSampleText);
		std::filesystem::copy_file(KX_SAMPLE, dir.file("tiny/mislabelled.png"));
		dir.write("tiny/mislabelled.txt", kSampleText + "\r\n"); // bytes count: CRLF is not trimmed
		// Plain grey and without a text file, so it counts as a picture but not as a code.
		cv::imwrite(dir.file("tiny/empty.png"), cv::Mat(300, 400, CV_8UC1, cv::Scalar(200)));
	}
	// The tests put their CSV files in here too, so everything goes when the set is destroyed.
	TempDir dir;
};

// Splits at every comma and knows no quoting. An empty cell in the middle is kept, but one at the
// end is dropped: "a,,b" gives three cells and "a,b," only two. A file that cannot be opened gives
// no rows.
std::vector<std::vector<std::string>> ReadRows(const std::string& path)
{
	std::ifstream in(path);
	std::vector<std::vector<std::string>> rows;
	for (std::string line; std::getline(in, line);) {
		std::vector<std::string> f;
		std::stringstream cells(line);
		for (std::string cell; std::getline(cells, cell, ',');)
			f.push_back(cell);
		rows.push_back(f);
	}
	return rows;
}

// reader -> file -> outcome, from the CSV.
std::map<std::string, std::map<std::string, std::string>> ReadCsv(const std::string& path, std::string& header)
{
	std::vector<std::vector<std::string>> rows = ReadRows(path);
	header.clear();
	std::map<std::string, std::map<std::string, std::string>> out;
	for (size_t i = 0; i < rows.size(); ++i) {
		const std::vector<std::string>& f = rows[i];
		// Runs for the first row only and joins its cells again into the header line.
		for (size_t k = 0; i == 0 && k < f.size(); ++k)
			header += (k ? "," : "") + f[k];
		// Ten cells suffice, since an empty eleventh is dropped by ReadRows. The set is not part
		// of the key, so of two sets with the same file name the later row would win.
		if (i > 0 && f.size() >= 10)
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
	EXPECT_EQ(header, "set,file,reader,has_code,outcome,ms,codes,codes_read,false_texts,aborted,regions");
	// Asserted first, because at() below throws for a reader that has no rows.
	for (const char* reader : {"engine", "engine-ext", "zxing", "opencv"})
		ASSERT_EQ(results.count(reader), 1u) << reader;
	// opencv must appear in the results, but its outcomes are not pinned.
	for (const char* reader : {"engine", "engine-ext", "zxing"}) {
		const auto& r = results.at(reader);
		EXPECT_EQ(r.at("good.png"), "correct") << reader;
		EXPECT_EQ(r.at("mislabelled.png"), "wrong") << reader;
		EXPECT_EQ(r.at("empty.png"), "none") << reader;
	}
	EXPECT_NE(run.out.find("framed at 1280x720"), std::string::npos);
	EXPECT_NE(run.out.find("engine / peer"), std::string::npos) << run.out;
	// The regions column: what the engine boxed, nothing for a peer.
	std::map<std::string, std::string> regions;
	// Read from the raw rows because ReadCsv keeps only the outcome. A row of ten cells had an
	// empty regions cell, which becomes an empty string here and so differs from the engine's "0".
	for (const std::vector<std::string>& f : ReadRows(csv))
		if (f.size() >= 10)
			regions[f[2] + " " + f[1]] = f.size() > 10 ? f[10] : "";
	EXPECT_EQ(regions["engine good.png"], "1");
	EXPECT_EQ(regions["engine empty.png"], "0");
	EXPECT_GE(std::atoi(regions["engine-ext good.png"].c_str()), 1); // every region it keeps
	EXPECT_EQ(regions["zxing good.png"], "");
}

// engine-ext with chosen options still reads: without every code it gives region 0's code, as
// engine-one does, and a limit of one region keeps the sample's one code.
TEST(KxBench, ExtendedOptionsAreTheCallersChoice)
{
	TinySet set;
	const struct
	{
		std::vector<std::string> tuning;
	} cases[] = {{{"--ext-flags", "all"}},
	             {{"--ext-flags", "recover,every-code", "--max-regions", "1"}},
	             {{"--retry-budget", "-1"}},
	             {{"--retry-budget", "unlimited"}}};
	for (const auto& c : cases) {
		const std::string csv = set.dir.file("tuned.csv");
		std::vector<std::string> args = c.tuning;
		// The options under test come first and the set's directory last.
		args.insert(args.end(), {"--readers", "engine-ext", "--csv", csv, set.dir.file("tiny")});
		const kxtest::ToolRun run = RunTool(KXBENCH, args);
		ASSERT_EQ(run.status, 0) << c.tuning[0] << run.out << run.err;
		std::string header;
		// ReadCsv returns a temporary, so the inner map must be copied; a reference to it would
		// dangle after this line.
		const auto r = ReadCsv(csv, header).at("engine-ext");
		EXPECT_EQ(r.at("good.png"), "correct") << c.tuning[0] << " " << c.tuning[1];
		EXPECT_EQ(r.at("empty.png"), "none") << c.tuning[0];
	}
}

TEST(KxBench, MarkdownTableCountsTheSet)
{
	TinySet set;
	const kxtest::ToolRun run = RunTool(KXBENCH, {"--markdown", "--readers", "zxing", set.dir.file("tiny")});
	ASSERT_EQ(run.status, 0) << run.err;
	EXPECT_NE(run.out.find("| set | reader | pictures | codes | correct | wrong | missed | median ms | p95 ms |"),
	          std::string::npos)
		<< run.out;
	// Three pictures, two with a text file, one correct and one wrong. The picture without a code
	// is not counted as missed.
	EXPECT_NE(run.out.find("| tiny | zxing | 3 | 2 | 1 | 1 | 0 |"), std::string::npos) << run.out;
	EXPECT_EQ(run.out.find("| engine |"), std::string::npos); // only the readers asked for
}

// Reads timed by CPU time: every read takes some.
TEST(KxBench, CpuTimeTimesEveryRead)
{
	TinySet set;
	const std::string csv = set.dir.file("cpu.csv");
	const kxtest::ToolRun run =
		RunTool(KXBENCH, {"--cpu-time", "--readers", "zxing", "--csv", csv, set.dir.file("tiny")});
	ASSERT_EQ(run.status, 0) << run.err;
	const auto rows = ReadRows(csv);
	// The header and one row for each of the three pictures.
	ASSERT_EQ(rows.size(), 4u);
	// Column 5 is ms. atof gives 0 for a cell that is not a number, so that fails as well.
	for (size_t i = 1; i < rows.size(); ++i)
		EXPECT_GT(std::atof(rows[i][5].c_str()), 0.0) << rows[i][1];
}

// The sample's code lies inside the sheet it is printed on (samples/MakeSample.cpp).
const char* const kSheet = "478 178 832 196 818 552 470.5 534";
// Four corners as x y pairs. Their centre is (660, 370).
const char* const kInner = "560 280 760 280 760 460 560 460";  // overlaps the sheet, holds the code's centre
const char* const kNote = "1010 80 1230 80 1230 220 1010 220"; // the note on the desk: no code

// Two sets under one root: "located" marks codes by corners, "text" gives the expected text. The
// marked codes number three for code.png, one for elsewhere.png and none for blank.png.
struct LocatedSets
{
	LocatedSets()
	{
		std::filesystem::create_directories(dir.file("located"));
		std::filesystem::create_directories(dir.file("text"));
		std::filesystem::copy_file(KX_SAMPLE, dir.file("located/code.png"));
		dir.write("located/code.txt", std::string("# corners\nSETS\n") + kSheet + "\n" + kInner + "\n" + kNote + "\n");
		std::filesystem::copy_file(KX_SAMPLE, dir.file("located/elsewhere.png"));
		// Written with CRLF, unlike the other corner files, so that both line endings are covered.
		dir.write("located/elsewhere.txt", std::string("# corners\r\nSETS\r\n") + kNote + "\r\n");
		cv::imwrite(dir.file("located/blank.png"), cv::Mat(300, 400, CV_8UC1, cv::Scalar(200)));
		std::filesystem::copy_file(KX_SAMPLE, dir.file("located/bad.png"));
		// The third line has three numbers where eight are wanted. The test expects a message
		// naming that line and results without this picture.
		dir.write("located/bad.txt", "# corners\nSETS\n1 2 3\n");
		std::filesystem::copy_file(KX_SAMPLE, dir.file("text/good.png"));
		dir.write("text/good.txt", kSampleText);
	}
	TempDir dir;
};

TEST(KxBench, LocatedSetsCountCodesByPlace)
{
	LocatedSets sets;
	const std::string csv = sets.dir.file("out.csv"), codes = sets.dir.file("codes.csv");
	const kxtest::ToolRun run = RunTool(KXBENCH, {"--markdown", "--readers", "engine,engine-ext,zxing", "--csv", csv,
	                                              "--codes", codes, sets.dir.path()});
	ASSERT_EQ(run.status, 0) << run.out << run.err;
	EXPECT_NE(run.err.find("bad.txt: line 3: wants eight numbers"), std::string::npos) << run.err;
	EXPECT_NE(
		run.out.find(
			"| set | reader | pictures | codes | codes read | pictures read | false texts | median ms | p95 ms |"),
		std::string::npos)
		<< run.out;
	// Three pictures; 3 + 1 + 0 = 4 codes, of which 2 are read, both in one picture; and one false
	// text, from elsewhere.png.
	for (const char* reader : {"engine", "engine-ext", "zxing"}) {
		// Both codes round the sample's one are read by one result; the note is not; the code on
		// elsewhere.png lies where no code is marked.
		EXPECT_NE(run.out.find(std::string("| located | ") + reader + " | 3 | 4 | 2 | 1 | 1 |"), std::string::npos)
			<< run.out;
		// A text set uses the other columns: one picture, one code, one correct, none wrong, none
		// missed.
		EXPECT_NE(run.out.find(std::string("| text | ") + reader + " | 1 | 1 | 1 | 0 | 0 |"), std::string::npos)
			<< run.out;
	}

	std::map<std::string, std::vector<std::string>> zxing; // file -> row
	// A peer's regions cell is empty and last, so its rows arrive with ten cells, not eleven.
	for (const auto& row : ReadRows(csv))
		if (row.size() == 10 && row[2] == "zxing")
			zxing[row[1]] = row;
	// Three located pictures and good.png; the one with the bad corner file has no row.
	ASSERT_EQ(zxing.size(), 4u);
	const struct
	{
		const char* file;
		const char* outcome;
		const char* counts; // codes, codes read, false texts
	} cases[] = {{"code.png", "correct", "3 2 0"},
	             {"elsewhere.png", "wrong", "1 0 1"},
	             {"blank.png", "none", "0 0 0"},
	             {"good.png", "correct", "  "}};
	for (const auto& c : cases) {
		const std::vector<std::string>& row = zxing[c.file];
		EXPECT_EQ(row[4], c.outcome) << c.file;
		// The count cells are empty for a text set, so joining them leaves just the two spaces
		// expected for good.png.
		EXPECT_EQ(row[6] + " " + row[7] + " " + row[8], c.counts) << c.file;
		EXPECT_EQ(row[9], "0") << c.file;
	}

	const std::vector<std::vector<std::string>> perCode = ReadRows(codes);
	// The header, three codes of code.png and one of elsewhere.png; blank.png adds no row.
	ASSERT_EQ(perCode.size(), 5u);
	EXPECT_EQ(perCode[0], (std::vector<std::string>{"set", "file", "code", "x", "y", "engine", "engine-ext", "zxing"}));
	// In row order: sheet, inner and note of code.png, then the note of elsewhere.png. Each entry
	// holds one flag per reader, taken from column 5 on.
	const std::vector<std::string> read[] = {{"1", "1", "1"}, {"1", "1", "1"}, {"0", "0", "0"}, {"0", "0", "0"}};
	for (size_t i = 1; i < perCode.size(); ++i) {
		ASSERT_EQ(perCode[i].size(), 8u);
		EXPECT_EQ(std::vector<std::string>(perCode[i].begin() + 5, perCode[i].end()), read[i - 1]) << i;
	}
	// The third code is the note, placed at its centre: (1010 + 1230) / 2 = 1120 and (80 + 220) /
	// 2 = 150.
	EXPECT_EQ(perCode[3][1] + " " + perCode[3][2] + " " + perCode[3][3] + " " + perCode[3][4],
	          "code.png 3 1120.0 150.0");
}

TEST(KxBench, BadArgumentsExitTwo)
{
	TinySet set;
	EXPECT_EQ(RunTool(KXBENCH, {}).status, 2);
	EXPECT_EQ(RunTool(KXBENCH, {"--frame", "12x", set.dir.file("tiny")}).status, 2);
	EXPECT_EQ(RunTool(KXBENCH, {"--readers", "nosuch", set.dir.file("tiny")}).status, 2);
	EXPECT_EQ(RunTool(KXBENCH, {set.dir.file("nothing-here")}).status, 2);
	// Covers an unknown word, an empty value, zero, trailing letters and a number too large for 32
	// bits. A budget of -1 is accepted in the options test above, while 0 is refused here.
	for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{{"--ext-flags", "nosuch"},
	                                                                                 {"--ext-flags", ""},
	                                                                                 {"--max-regions", "0"},
	                                                                                 {"--max-regions", "4x"},
	                                                                                 {"--retry-budget", "0"},
	                                                                                 {"--retry-budget", "99999999999"},
	                                                                                 {"--retry-budget", "endless"}}) {
		std::vector<std::string> args = bad;
		// A valid set is appended, so that the option alone can be the cause of status 2.
		args.push_back(set.dir.file("tiny"));
		EXPECT_EQ(RunTool(KXBENCH, args).status, 2) << bad[0] << " " << bad[1];
	}
	EXPECT_EQ(RunTool(KXBENCH, {"--help"}).status, 0);
}

} // namespace
