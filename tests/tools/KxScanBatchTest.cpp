// SPDX-License-Identifier: Apache-2.0
// kxscan over many inputs, as users of zbarimg and zxing-cpp's reader expect it: every code of
// every symbology by default, worker processes with the output of one, progress, resuming.
#include "ToolRun.h"
#include "support/Scenes.h"
#include "support/Symbols.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

using kxtest::RunTool;
using kxtest::TempDir;
using kxtest::ToolRun;
using kxtest::kSampleText;

ToolRun Scan(const std::vector<std::string>& args, const std::string& environment = "")
{
	return RunTool(KXSCAN, args, environment);
}

std::string Blank(const TempDir& dir, const std::string& name, cv::Size size = {640, 480})
{
	const std::string path = dir.file(name);
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	cv::imwrite(path, cv::Mat(size, CV_8UC1, cv::Scalar(128)));
	return path;
}

std::string Copy(const TempDir& dir, const std::string& name)
{
	const std::string path = dir.file(name);
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	std::filesystem::copy_file(KX_SAMPLE, path);
	return path;
}

std::string Slurp(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Quoted(const std::string& arg)
{
	std::string out = "'";
	for (char c : arg)
		out += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return out + "'";
}

// The input of each line, when the line is whole (one JSON object and its newline).
std::vector<std::string> InputsOf(const std::string& jsonLines)
{
	std::vector<std::string> inputs;
	const std::string head = "{\"input\":\"";
	for (size_t at = 0, end; (end = jsonLines.find('\n', at)) != std::string::npos; at = end + 1) {
		const std::string line = jsonLines.substr(at, end - at);
		if (line.rfind(head, 0) == 0 && line.back() == '}')
			inputs.push_back(line.substr(head.size(), line.find('"', head.size()) - head.size()));
		else
			inputs.push_back("not a line: " + line);
	}
	return inputs;
}

// The closing line without its time.
std::string Counts(const std::string& err)
{
	const size_t at = err.rfind("scanned ");
	return at == std::string::npos ? std::string() : err.substr(at, err.find(" in ", at) - at);
}

// A folder of every kind of input: codes, no code, a picture that cannot be read, a frame the
// engine refuses, a subfolder.
std::string MixedFolder(const TempDir& dir)
{
	for (const char* name : {"mixed/a.png", "mixed/c.png", "mixed/sub/e.png", "mixed/sub/g.png"})
		Copy(dir, name);
	Blank(dir, "mixed/b.png");
	Blank(dir, "mixed/sub/f.png", {40000, 10});
	dir.write("mixed/d.png", "not a picture");
	return dir.file("mixed");
}

} // namespace

// By default every code of every symbology, as zbarimg and zxing-cpp's reader give them; --fixed
// is the phone's pipeline, QR codes alone, one a frame.
TEST(KxScanBatch, EveryCodeOfEverySymbologyByDefault)
{
	TempDir dir;
	using ZXing::BarcodeFormat;
	const struct
	{
		BarcodeFormat format;
		const char* text;
		int module;
	} symbols[] = {{BarcodeFormat::EAN13, "9780201379624", 4},
	               {BarcodeFormat::Code128, "KX-128", 4},
	               {BarcodeFormat::DataMatrix, "a matrix", 10},
	               {BarcodeFormat::PDF417, "a stack", 4},
	               {BarcodeFormat::Aztec, "an aztec", 10}};
	std::vector<std::string> expected{"left", "right"};
	std::filesystem::create_directories(dir.file("codes"));
	for (const auto& s : symbols) {
		const cv::Mat symbol = kxtest::RenderSymbol(s.format, s.text, s.module, 6);
		// On light paper: on a canvas of pure white the 8-bit detector boxes a stacked code less
		// often than the float one did (a case of screenshots, which the camera rarely sees).
		cv::imwrite(dir.file(std::string("codes/") + s.text + ".png"),
		            kxtest::OnCanvas(symbol, 1280, 720, (1280 - symbol.cols) / 2, (720 - symbol.rows) / 2, 240));
		expected.push_back(s.text);
	}
	cv::Mat two(720, 1280, CV_8UC1, cv::Scalar(220));
	kxtest::RenderQr("left", 300).copyTo(two(cv::Rect(140, 200, 300, 300)));
	kxtest::RenderQr("right", 300).copyTo(two(cv::Rect(840, 200, 300, 300)));
	cv::imwrite(dir.file("codes/two.png"), two);

	const ToolRun every = Scan({"--raw", dir.file("codes")});
	EXPECT_EQ(every.status, 0) << every.err;
	std::vector<std::string> texts = every.lines();
	std::sort(texts.begin(), texts.end());
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(texts, expected) << every.out;

	const ToolRun fixed = Scan({"--fixed", "--raw", dir.file("codes")});
	EXPECT_EQ(fixed.status, 1);
	ASSERT_EQ(fixed.lines().size(), 1u) << fixed.out;
	EXPECT_TRUE(fixed.lines()[0] == "left" || fixed.lines()[0] == "right") << fixed.out;
}

// Workers give the output of one process, in the same order, with the same exit status and counts.
TEST(KxScanBatch, WorkersPrintWhatOneProcessPrintsInItsOrder)
{
	TempDir dir;
	const std::string folder = MixedFolder(dir);
	const ToolRun one = Scan({"-j", "1", folder, KX_SAMPLE});
	ASSERT_EQ(one.status, 2) << one.err;
	ASSERT_EQ(one.lines().size(), 6u) << one.out;
	const std::vector<std::string> ways[] = {{"-j3", folder, KX_SAMPLE}, {"--jobs", "0", folder, KX_SAMPLE}};
	for (const auto& args : ways) {
		const ToolRun many = Scan(args);
		EXPECT_EQ(many.status, 2) << args[0];
		EXPECT_EQ(many.out, one.out) << args[0];
		EXPECT_EQ(Counts(many.err), Counts(one.err)) << many.err;
		for (const char* error : {"/d.png: cannot read the picture", "/f.png: the engine refused the frame (40000x10)"})
			EXPECT_NE(many.err.find(error), std::string::npos) << error << " in " << many.err;
	}
	const ToolRun raw = Scan({"-j", "4", "--raw", folder});
	EXPECT_EQ(raw.out, kSampleText + "\n" + kSampleText + "\n" + kSampleText + "\n" + kSampleText + "\n");
}

// With --stream a stream goes to one worker whole: each folder's frames after its first are tracked.
TEST(KxScanBatch, WorkersKeepEachStreamWhole)
{
	TempDir dir;
	for (const char* name : {"s1/a.png", "s1/b.png", "s1/c.png", "s2/a.png", "s2/b.png", "s2/c.png"})
		Copy(dir, name);
	const ToolRun one = Scan({"--stream", dir.file("s1"), dir.file("s2")});
	const ToolRun many = Scan({"--stream", "-j", "4", dir.file("s1"), dir.file("s2")});
	ASSERT_EQ(many.status, 0) << many.err;
	EXPECT_EQ(many.out, one.out);
	ASSERT_EQ(many.lines().size(), 6u) << many.out;
	for (size_t k = 0; k < 6; ++k)
		EXPECT_NE(many.lines()[k].find(k % 3 ? " tracked=1 " : " tracked=0 "), std::string::npos) << many.lines()[k];
}

// Workers whose engine does not start end the run as one engine would: nothing scanned, one line.
TEST(KxScanBatch, WorkersWithoutAnEngineExitTwo)
{
	TempDir dir;
	const ToolRun run = Scan({"-j", "3", KX_SAMPLE, KX_SAMPLE, KX_SAMPLE}, "KX_VENDOR_ROOT=" + dir.file("nothing"));
	EXPECT_EQ(run.status, 2);
	EXPECT_EQ(run.out, "");
	EXPECT_EQ(run.err.rfind("kxscan: the engine did not start: Init returned ", 0), 0u) << run.err;
	EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// On a terminal a list of named pictures shows its progress, with one process or several.
TEST(KxScanBatch, ProgressOnATerminalForAnyListOfInputs)
{
	if (std::system("script --version >/dev/null 2>&1") != 0)
		GTEST_SKIP() << "no script(1) to give kxscan a terminal";
	TempDir dir;
	for (const char* jobs : {"1", "2"}) {
		const std::string command =
			KXSCAN + std::string(" -j ") + jobs + " " + Quoted(KX_SAMPLE) + " " + Quoted(KX_SAMPLE);
		const ToolRun run = RunTool("script", {"-qefc", command, "/dev/null"});
		EXPECT_EQ(run.status, 0) << run.out;
		EXPECT_NE(run.out.find("\r\033[K["), std::string::npos) << jobs << ": " << run.out;
		EXPECT_NE(run.out.find("/2] "), std::string::npos) << jobs << ": " << run.out;
	}
}

// --resume skips the inputs an earlier run's lines hold a result for, reads again those that
// failed there, and cuts off the line a stopped run left half written, when appending to it.
TEST(KxScanBatch, ResumeSkipsWhatTheFileHolds)
{
	TempDir dir;
	const std::string a = Copy(dir, "a.png"), b = Blank(dir, "b.png"), c = Copy(dir, "c.png"), d = dir.file("d.png");
	const std::string first = Scan({"--json", a, b, c, d}).out;
	std::vector<std::string> lines;
	for (size_t at = 0, end; (end = first.find('\n', at)) != std::string::npos; at = end + 1)
		lines.push_back(first.substr(at, end + 1 - at));
	ASSERT_EQ(lines.size(), 4u) << first;
	const std::string file =
		dir.write("earlier.jsonl", lines[0] + lines[3] + lines[2].substr(0, 40)); // a, d's error, c cut

	for (const char* jobs : {"1", "2"}) {
		dir.write("earlier.jsonl", lines[0] + lines[3] + lines[2].substr(0, 40));
		const std::string command = std::string(KXSCAN) + " -j " + jobs + " --json --resume " + Quoted(file) + " "
		                            + Quoted(a) + " " + Quoted(b) + " " + Quoted(c) + " " + Quoted(d) + " >>"
		                            + Quoted(file) + " 2>" + Quoted(dir.file("err"));
		const int status = std::system(command.c_str());
		EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2); // d is missing still
		const std::string err = Slurp(dir.file("err"));
		EXPECT_NE(err.find("kxscan: 1 inputs already in " + file + " are skipped\n"), std::string::npos) << err;
		EXPECT_NE(err.find("scanned 1 barcode symbols from 2 images"), std::string::npos) << err;
		const std::string after = Slurp(file);
		EXPECT_EQ(after.substr(0, lines[0].size() + lines[3].size()), lines[0] + lines[3]);
		EXPECT_EQ(InputsOf(after), (std::vector<std::string>{a, d, b, c, d})) << after;
		EXPECT_EQ(after.substr(after.size() - lines[3].size()), lines[3]);
	}
	// Writing over the file would lose it; a file that is not there is an error, not a fresh start.
	const ToolRun over = RunTool("sh", {"-c", std::string(KXSCAN) + " --json --resume " + Quoted(file) + " " + Quoted(a)
	                                              + " 1<>" + Quoted(file)});
	EXPECT_EQ(over.status, 2);
	EXPECT_NE(over.err.find("standard output would write over " + file), std::string::npos) << over.err;
	const ToolRun missing = Scan({"--json", "--resume", dir.file("none.jsonl"), a});
	EXPECT_EQ(missing.status, 2);
	EXPECT_EQ(missing.out, "");
	EXPECT_NE(missing.err.find("kxscan: --resume: cannot read " + dir.file("none.jsonl")), std::string::npos)
		<< missing.err;
}
