// SPDX-License-Identifier: Apache-2.0
// kxscan's ways of printing and reading, as users of other readers expect them: every code of a
// frame, a symbology filter, the texts alone, standard input, the summary, streams, the manual.
#include "ToolRun.h"
#include "support/Symbols.h"
#include "support/Scenes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace {

using kxtest::RunTool;
using kxtest::TempDir;
using kxtest::ToolRun;
using kxtest::kSampleText;

// Runs kxscan on pictures, folders, a video and standard input, and checks what reaches standard
// output, what reaches standard error and the exit status. Small helpers draw the frames into a
// temporary directory, Scan starts the tool, and the tests match its lines with string searches
// and regular expressions. The statuses seen here are 0 when the inputs gave a text, 1 when a
// picture gave none, and 2 when an input or an output folder could not be used. Several tests
// share the scans of one two-code frame through the cache in TwoCodesScan.
ToolRun Scan(const std::vector<std::string>& args)
{
	return RunTool(KXSCAN, args);
}

// Writes an even gray picture, 640 wide and 480 high, and returns its path. The parent folder is
// made first because cv::imwrite does not create folders.
std::string Blank(const TempDir& dir, const std::string& name)
{
	const std::string path = dir.file(name);
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	cv::imwrite(path, cv::Mat(480, 640, CV_8UC1, cv::Scalar(128)));
	return path;
}

// A QR code on the left and a Data Matrix on the right of one 1280 x 720 frame.
const cv::Rect kQrAt(160, 200, 320, 320), kMatrixAt(800, 220, 280, 280);

// Both codes must have exactly the size of their rectangle, and the frame's type, for copyTo to
// land in the frame.
std::string TwoCodes(const TempDir& dir)
{
	cv::Mat frame(720, 1280, CV_8UC1, cv::Scalar(200));
	kxtest::RenderQr("left QR", kQrAt.width).copyTo(frame(kQrAt));
	cv::Mat matrix = kxtest::RenderSymbol(ZXing::BarcodeFormat::DataMatrix, "right matrix", 1, 2);
	// Nearest-neighbour scaling keeps the modules pure black and white; a smoothing filter would
	// blur their edges into gray.
	cv::resize(matrix, matrix, kMatrixAt.size(), 0, 0, cv::INTER_NEAREST);
	matrix.copyTo(frame(kMatrixAt));
	const std::string path = dir.file("two.png");
	cv::imwrite(path, frame);
	return path;
}

// The corners a line gives ("corners=x,y;x,y;x,y;x,y"), as their centre.
cv::Point2f CornersCentre(const std::string& line)
{
	const size_t at = line.find(" corners=");
	float c[8];
	if (at == std::string::npos
	    || std::sscanf(line.c_str() + at, " corners=%f,%f;%f,%f;%f,%f;%f,%f", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
	                   &c[6], &c[7])
	           != 8)
		return {-1, -1};
	return cv::Point2f(c[0] + c[2] + c[4] + c[6], c[1] + c[3] + c[5] + c[7]) * 0.25f;
}

// The codes of a JSON line's "codes" array, as "format:text", each with four corners.
std::set<std::string> JsonCodes(const std::string& json)
{
	std::set<std::string> found;
	const std::string textKey = "{\"text\":\"", formatKey = "\",\"format\":\"", cornersKey = "\"corners\":[";
	for (size_t at = json.find("\"codes\":[{"); (at = json.find(textKey, at)) != std::string::npos;) {
		const size_t text = at + textKey.size(), format = json.find(formatKey, text);
		const size_t corners = json.find(cornersKey, text), end = json.find("]]}", corners);
		if (format == std::string::npos || corners == std::string::npos || end == std::string::npos)
			break;
		const std::string list = json.substr(corners + cornersKey.size(), end + 1 - corners - cornersKey.size());
		if (std::count(list.begin(), list.end(), '[') == 4)
			found.insert(json.substr(format + formatKey.size(),
			                         json.find('"', format + formatKey.size()) - format - formatKey.size())
			             + ":" + json.substr(text, format - text));
		at = end;
	}
	return found;
}

// The closing line: PREFIX, then the seconds with two decimals.
bool IsSummary(const std::string& err, const std::string& prefix)
{
	const std::string tail = " seconds\n";
	if (err.size() < prefix.size() + tail.size() || err.compare(0, prefix.size(), prefix) != 0
	    || err.compare(err.size() - tail.size(), tail.size(), tail) != 0)
		return false;
	const std::string seconds = err.substr(prefix.size(), err.size() - tail.size() - prefix.size());
	const size_t dot = seconds.find('.');
	return dot > 0 && dot != std::string::npos && seconds.size() == dot + 3
	       && seconds.find_first_not_of("0123456789") == dot
	       && seconds.find_first_not_of("0123456789", dot + 1) == std::string::npos;
}

// Scans the two-code frame once for each list of options and keeps the result for the whole test
// process. The directory is used on the first call with those options only, so the paths in a kept
// result may belong to an earlier test's directory; compare texts, not paths. The order of the
// options is part of the key. The returned reference stays valid because std::map does not move
// its elements when others are added.
const ToolRun& TwoCodesScan(const TempDir& dir, const std::vector<std::string>& options)
{
	static std::map<std::vector<std::string>, ToolRun> runs;
	auto it = runs.find(options);
	if (it == runs.end()) {
		std::vector<std::string> args = options;
		args.push_back(TwoCodes(dir));
		it = runs.emplace(options, Scan(args)).first;
	}
	return it->second;
}

// Every code of the frame gets a line, with its corners in frame pixels (zbarimg prints every code too).
TEST(KxScanOutput, EveryCodeGetsALineWithItsCorners)
{
	TempDir dir;
	const ToolRun& run = TwoCodesScan(dir, {});
	ASSERT_EQ(run.status, 0) << run.out << run.err;
	EXPECT_EQ(TwoCodesScan(dir, {"--extended"}).out, run.out);
	const std::vector<std::string> lines = run.lines();
	ASSERT_EQ(lines.size(), 2u) << run.out;
	const struct
	{
		const char* format;
		const char* text;
		cv::Rect at;
	} codes[] = {{"QRCode", "left QR", kQrAt}, {"DataMatrix", "right matrix", kMatrixAt}};
	for (const auto& c : codes) {
		const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
			return l.find(std::string("format=") + c.format + " ") != std::string::npos;
		});
		ASSERT_NE(line, lines.end()) << c.format << "\n" << run.out;
		EXPECT_NE(line->find(std::string(" text=") + c.text), std::string::npos) << *line;
		EXPECT_TRUE(c.at.contains(CornersCentre(*line))) << *line;
	}
}

TEST(KxScanOutput, JsonHasACodesArray)
{
	TempDir dir;
	const ToolRun& run = TwoCodesScan(dir, {"--json"});
	ASSERT_EQ(run.status, 0) << run.err;
	ASSERT_EQ(run.lines().size(), 1u);
	const std::string json = run.lines()[0];
	EXPECT_EQ(JsonCodes(json), (std::set<std::string>{"DataMatrix:right matrix", "QRCode:left QR"})) << json;
	EXPECT_NE(json.find("\"mirrored\":false,\"corners\":[["), std::string::npos) << json;
	EXPECT_NE(json.find("\"codes\":[{"), std::string::npos);
}

// --formats keeps the named symbologies, by the engine's names or zbarimg's, and implies --extended.
TEST(KxScanOutput, FormatsChooseTheSymbologies)
{
	TempDir dir;
	const struct
	{
		std::vector<std::string> options;
		std::vector<std::string> texts;
	} cases[] = {
		{{"--formats", "qrcode"}, {"left QR"}},
		{{"--formats", "DataMatrix"}, {"right matrix"}},
		{{"--formats", "datamatrix,QR-Code"}, {"left QR", "right matrix"}},
	};
	for (const auto& c : cases) {
		std::vector<std::string> args = c.options;
		args.push_back("--raw");
		const ToolRun& run = TwoCodesScan(dir, args);
		EXPECT_EQ(run.status, 0) << run.err;
		std::vector<std::string> texts = run.lines();
		std::sort(texts.begin(), texts.end());
		EXPECT_EQ(texts, c.texts) << c.options[1];
	}
	const ToolRun none = TwoCodesScan(dir, {"--formats", "Aztec"});
	EXPECT_EQ(none.status, 1);
	EXPECT_EQ(none.lines().size(), 1u) << none.out;
	EXPECT_NE(none.out.find(": no code"), std::string::npos) << none.out;
}

// A code's bytes as they are: --raw writes them, --json gives them in Base64 beside the text, with
// zxing-cpp's hint; the texts stay the library's (binary: its bytes as ISO 8859-1, in UTF-8).
TEST(KxScanOutput, RawBytesAsTheyAre)
{
	TempDir dir;
	const struct
	{
		const char* name;
		std::wstring text;
		ZXing::CharacterSet encoding;
		std::string bytes, base64, content;
	} cases[] = {
		{"binary",
	     {0xff, 0xfe, 0x00, 0x01, L'b', L'i', L'n', L'a', L'r', L'y'},
	     ZXing::CharacterSet::BINARY,
	     std::string("\xff\xfe\x00\x01"
	                 "binary",
	                 10),
	     "//4AAWJpbmFyeQ==",
	     "\"content\":\"binary\",\"eci\":true"},
		{"shift-jis",
	     {0x3042, 0x3044, 0x3046},
	     ZXing::CharacterSet::Shift_JIS,
	     "\x82\xa0\x82\xa2\x82\xa4",
	     "gqCCooKk",
	     "\"content\":\"text\",\"eci\":false"},
	};
	for (const auto& c : cases) {
		const std::string path = dir.file(std::string(c.name) + ".png");
		const cv::Mat symbol = kxtest::RenderSymbol(ZXing::BarcodeFormat::QRCode, c.text, c.encoding, 10);
		cv::imwrite(path, kxtest::OnCanvas(symbol, 1280, 720, (1280 - symbol.cols) / 2, (720 - symbol.rows) / 2));
		const ToolRun raw = Scan({"--raw", path});
		EXPECT_EQ(raw.status, 0) << c.name << raw.err;
		EXPECT_EQ(raw.out, c.bytes + "\n") << c.name;
		const ToolRun json = Scan({"--json", path});
		EXPECT_NE(json.out.find("\"bytes\":\"" + c.base64 + "\""), std::string::npos) << c.name << json.out;
		EXPECT_NE(json.out.find(c.content), std::string::npos) << c.name << json.out;
	}
}

// --raw prints the texts alone, -q only the inputs with a text; both are what scripts read.
TEST(KxScanOutput, RawAndQuietPrintOnlyWhatWasRead)
{
	TempDir dir;
	const std::string blank = Blank(dir, "blank.png");
	const struct
	{
		std::vector<std::string> args;
		std::string out;
		bool summary;
	} cases[] = {
		{{"--raw", KX_SAMPLE, blank}, kSampleText + "\n", true},
		{{"-q", blank, KX_SAMPLE}, std::string(KX_SAMPLE) + ": qrcode", false},
		{{"--quiet", "--raw", blank}, "", false},
		{{blank}, blank + ": no code\n", true},
	};
	for (const auto& c : cases) {
		const ToolRun run = Scan(c.args);
		EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << c.args[0];
		EXPECT_EQ(run.lines().size(), c.out.empty() ? 0u : 1u) << run.out;
		EXPECT_EQ(run.err.find("scanned ") != std::string::npos, c.summary) << run.err;
	}
}

// The closing line on standard error, as zbarimg writes it.
TEST(KxScanOutput, SummaryCountsSymbolsAndImages)
{
	TempDir dir;
	const ToolRun run = Scan({KX_SAMPLE, Blank(dir, "a.png"), KX_SAMPLE});
	EXPECT_EQ(run.status, 1);
	EXPECT_TRUE(IsSummary(run.err, "scanned 2 barcode symbols from 3 images in ")) << run.err;
	EXPECT_TRUE(IsSummary(Scan({"--classify", KX_SAMPLE}).err, "classified 1 images in "));
}

TEST(KxScanOutput, DashReadsAPictureFromStandardInput)
{
	// The fourth argument is the file the tool gets as standard input; the third, unused here,
	// holds an environment setting.
	const ToolRun run = RunTool(KXSCAN, {"-"}, "", KX_SAMPLE);
	EXPECT_EQ(run.status, 0) << run.err;
	// rfind with position 0 looks at the start of the string alone, so this asks whether the
	// output begins with the text.
	EXPECT_EQ(run.out.rfind("-: qrcode zoom=", 0), 0u) << run.out;
	EXPECT_NE(run.out.find("text=" + kSampleText), std::string::npos);
	TempDir dir;
	const ToolRun annotated = RunTool(KXSCAN, {"--annotate", dir.path(), "-"}, "", KX_SAMPLE);
	EXPECT_EQ(annotated.status, 0);
	// Standard input has no file name to take over, so the annotated picture is called stdin.png.
	EXPECT_TRUE(std::filesystem::exists(dir.file("stdin.png")));
	// No file is given for standard input this time, so there is no picture to decode, which is
	// status 2 and not "no code".
	const ToolRun empty = RunTool(KXSCAN, {"-"});
	EXPECT_EQ(empty.status, 2);
	EXPECT_NE(empty.err.find("kxscan: -: cannot read the picture"), std::string::npos) << empty.err;
}

// A folder with nothing to read is an input that could not be read, not an empty success.
TEST(KxScanOutput, FolderWithNothingReadableExitsTwo)
{
	TempDir dir;
	std::filesystem::create_directories(dir.file("empty"));
	dir.write("other/notes.txt", "text");
	dir.write("other/picture.jp2", "not read");
	for (const std::string& folder : {dir.file("empty"), dir.file("other")}) {
		const ToolRun run = Scan({folder});
		EXPECT_EQ(run.status, 2) << folder;
		EXPECT_NE(run.err.find("kxscan: " + folder + ": no picture or video in this folder"), std::string::npos)
			<< run.err;
	}
	EXPECT_EQ(Scan({dir.file("empty"), KX_SAMPLE}).status, 2);
}

TEST(KxScanOutput, AnnotateIntoAFolderThatCannotBeMadeExitsTwo)
{
	TempDir dir;
	// A plain file stands where the parent folder would be, so the folder cannot be made whatever
	// rights the user running the test has.
	const std::string file = dir.write("file", "x");
	const ToolRun run = Scan({"--annotate", file + "/ann", KX_SAMPLE});
	EXPECT_EQ(run.status, 2);
	// The output is empty because the folder is tried before any picture is scanned.
	EXPECT_EQ(run.out, "");
	EXPECT_NE(run.err.find("kxscan: cannot write into " + file + "/ann"), std::string::npos) << run.err;
}

// --annotate draws each code's outline in magenta through its corners (not with --fixed, which has none).
TEST(KxScanOutput, AnnotationDrawsEveryCodesCorners)
{
	TempDir dir;
	const std::string frame = TwoCodes(dir);
	const auto magentaNear = [](const cv::Mat& img, cv::Rect where) {
		cv::Mat mask;
		cv::inRange(img(where & cv::Rect(0, 0, img.cols, img.rows)), cv::Scalar(200, 0, 200), cv::Scalar(255, 60, 255),
		            mask);
		return cv::countNonZero(mask);
	};
	for (const bool extended : {false, true}) {
		std::vector<std::string> args{"--annotate", dir.file(extended ? "ext" : "plain"), frame};
		if (!extended)
			args.insert(args.begin(), "--fixed");
		ASSERT_LE(Scan(args).status, 1); // Process reads one of the two
		const cv::Mat img = cv::imread(dir.file(extended ? "ext/two.png" : "plain/two.png"));
		ASSERT_FALSE(img.empty());
		for (const cv::Rect at : {kQrAt, kMatrixAt}) {
			const int marks = magentaNear(img, cv::Rect(at.x - 20, at.y - 20, at.width + 40, at.height + 40));
			EXPECT_EQ(marks > 0, extended) << at << " " << marks;
		}
	}
}

// A text over the result record's 1000 bytes: Process gives no text, and kxscan says that without
// --fixed it reads it.
TEST(KxScanOutput, LongTextWithFixedPointsToTheDefault)
{
	TempDir dir;
	cv::Mat frame(720, 1280, CV_8UC1, cv::Scalar(190));
	kxtest::RenderQr(std::string(1500, 'L'), 600).copyTo(frame(cv::Rect(340, 60, 600, 600)));
	const std::string path = dir.file("long.png");
	ASSERT_TRUE(cv::imwrite(path, frame));
	const ToolRun run = Scan({"--fixed", path});
	EXPECT_EQ(run.status, 1);
	EXPECT_NE(run.err.find("without --fixed kxscan reads more, texts over 1000 bytes too"), std::string::npos)
		<< run.err;
	EXPECT_EQ(Scan({"--fixed", "-q", path}).err, "");
}

// --stream: a folder of frames is one stream; the frames after the first are tracked, their text a repeat.
TEST(KxScanOutput, StreamSaysTrackedAndRepeatPerFrame)
{
	TempDir dir;
	for (const char* name : {"f1.png", "f2.png", "f3.png"})
		std::filesystem::copy_file(KX_SAMPLE, dir.file(name));
	const ToolRun run = Scan({"--stream", dir.path()});
	ASSERT_EQ(run.status, 0) << run.err;
	ASSERT_EQ(run.lines().size(), 3u) << run.out;
	EXPECT_NE(run.lines()[0].find(" tracked=0 repeat=0 text=" + kSampleText), std::string::npos) << run.lines()[0];
	for (size_t i = 1; i < 3; ++i)
		EXPECT_NE(run.lines()[i].find(" tracked=1 repeat=1 text=" + kSampleText), std::string::npos) << run.lines()[i];
	const ToolRun json = Scan({"--stream", "--json", dir.path()});
	ASSERT_EQ(json.lines().size(), 3u);
	EXPECT_NE(json.lines()[0].find("\"tracked\":false,\"repeat\":false,\"streamFrames\":1"), std::string::npos)
		<< json.lines()[0];
	EXPECT_NE(json.lines()[2].find("\"tracked\":true,\"repeat\":true,\"streamFrames\":3"), std::string::npos)
		<< json.lines()[2];
	// A video is one stream too.
	const std::string video = dir.file("clip.avi");
	{
		const cv::Mat sample = cv::imread(KX_SAMPLE, cv::IMREAD_GRAYSCALE);
		cv::VideoWriter writer(video, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 5, sample.size(), false);
		ASSERT_TRUE(writer.isOpened());
		writer.write(sample);
		writer.write(sample);
	}
	const ToolRun clip = Scan({"--stream", video});
	ASSERT_EQ(clip.lines().size(), 2u) << clip.out << clip.err;
	EXPECT_NE(clip.lines()[0].find("#000000: qrcode"), std::string::npos) << clip.lines()[0];
	EXPECT_NE(clip.lines()[0].find(" tracked=0 repeat=0 "), std::string::npos) << clip.lines()[0];
	EXPECT_NE(clip.lines()[1].find(" tracked=1 repeat=1 "), std::string::npos) << clip.lines()[1];
	// Each run of kxscan starts its stream afresh.
	EXPECT_NE(Scan({"--stream", dir.file("f2.png")}).out.find(" tracked=0 repeat=0 "), std::string::npos);
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, and the search in
// it then fails.
std::string Slurp(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One version, from the build, in --version and the README.
TEST(KxScanOutput, VersionIsTheProjects)
{
	const ToolRun run = Scan({"--version"});
	EXPECT_EQ(run.status, 0);
	ASSERT_FALSE(run.lines().empty());
	EXPECT_EQ(run.lines()[0], std::string("kxscan ") + KX_VERSION);
	EXPECT_NE(Slurp(KX_README).find(std::string("version ") + KX_VERSION), std::string::npos);
}

// The manual page is the help text: every option of --help is an entry of it.
TEST(KxScanOutput, ManPageHasEveryOptionOfTheHelp)
{
	const std::string help = Scan({"--help"}).out, man = Scan({"--man"}).out;
	int year = 0, month = 0, day = 0;
	char rest[64] = {};
	ASSERT_EQ(std::sscanf(man.c_str(), ".TH KXSCAN 1 \"%4d-%2d-%2d\" \"kxscan %63[^\"]", &year, &month, &day, rest), 4)
		<< man.substr(0, 200);
	EXPECT_TRUE(year >= 2024 && month >= 1 && month <= 12 && day >= 1 && day <= 31) << man.substr(0, 200);
	EXPECT_EQ(std::string(rest), KX_VERSION);
	for (const char* section : {".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS", ".SH EXIT STATUS", ".SH ENVIRONMENT",
	                            ".SH EXAMPLES", ".SH SEE ALSO"})
		EXPECT_NE(man.find(section), std::string::npos) << section;
	// An example is a tagged paragraph of its command line.
	EXPECT_NE(man.find(".TP\n.B kxscan \\-j 0 \\-\\-json photos/ > photos.jsonl\n"), std::string::npos);
	int options = 0;
	for (size_t at = help.find("\n  -"); at != std::string::npos; at = help.find("\n  -", at + 1), ++options) {
		const std::string option =
			help.substr(at + 3, help.find_first_not_of("-abcdefghijklmnopqrstuvwxyz", at + 3) - at - 3);
		std::string escaped;
		for (const char c : option)
			escaped += c == '-' ? std::string("\\-") : std::string(1, c);
		EXPECT_NE(man.find(".B " + escaped), std::string::npos) << escaped;
	}
	EXPECT_GE(options, 17);
}

} // namespace
