// SPDX-License-Identifier: Apache-2.0
// The small parts the tools are made of.
#include "tools/common/Base64Text.h"
#include "tools/common/EngineSession.h"
#include "tools/common/Framing.h"
#include "client/InitFailure.h"
#include "tools/common/Inputs.h"
#include "tools/common/Json.h"
#include "tools/common/Stats.h"
#include "bench/kxbench/CornerFile.h"
#include "bench/kxbench/EngineReaders.h"
#include "bench/kxbench/PhotoSet.h"
#include "bench/kxbench/Readers.h"
#include "bench/kxbench/Score.h"
#include "bench/kxbench/Tally.h"
#include "support/Symbols.h"
#include "support/Pbm.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kxtools;
using namespace kxbench;

// Checks the tools' helpers against values worked out by hand: text encodings, Init failure
// messages, the location text, framing, statistics, input naming, corner files and the scoring of
// readings. At makes a reader's result around a chosen point, and ScoringFixture writes a small
// photo tree; the later tests load that tree with LoadPhotos, score made-up results with
// ScoreReading and add them up with Summarise. The test of Init failures changes an environment
// variable of the whole process and removes it again.
TEST(ToolsParts, Base64ReadsTheEnginesLineBrokenText)
{
	// "Man" twice per group; 57 bytes fill one 76-character line, which ends in CRLF.
	std::string text;
	std::vector<uint8_t> bytes;
	for (int i = 0; i < 19; ++i) {
		text += "TWFu";
		bytes.insert(bytes.end(), {'M', 'a', 'n'});
	}
	text += "\r\nTWE=";
	bytes.insert(bytes.end(), {'M', 'a'});
	// 59 bytes are 19 whole groups and two bytes over: 76 characters, 2 for the break and 4 for
	// the padded group, 82 in all.
	EXPECT_EQ(Base64TextLength(59), text.size());
	EXPECT_EQ(Base64Decode(reinterpret_cast<const uint8_t*>(text.data()), text.size()), bytes);
	// A full line counts its CRLF even when nothing follows it, so 57 bytes give 76 + 2.
	EXPECT_EQ(Base64TextLength(57), 78u);
	EXPECT_EQ(Base64TextLength(58), 82u);
	EXPECT_EQ(Base64TextLength(0), 0u);
}

TEST(ToolsParts, JsonStringsStayValid)
{
	const struct
	{
		std::string in, out;
	} cases[] = {
		{"plain", "\"plain\""},
		{"quote\" back\\ tab\t nl\n cr\r", "\"quote\\\" back\\\\ tab\\t nl\\n cr\\r\""},
		{std::string("nul\0bell\x07", 9), "\"nul\\u0000bell\\u0007\""},
		{"gr\xc3\xbc\xc3\x9f \xe2\x82\xac", "\"gr\xc3\xbc\xc3\x9f \xe2\x82\xac\""}, // UTF-8 passes through
		{"latin1 \xfc", "\"latin1 \\u00fc\""},                                      // a lone byte does not
		{"cut \xe2\x82", "\"cut \\u00e2\\u0082\""},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(JsonString(c.in), c.out);
		// Read back, the literal gives the bytes (the resumed run's names), and ends where it did.
		std::string bytes;
		size_t pos = 0;
		EXPECT_TRUE(ReadJsonString(c.out + ",", pos, bytes)) << c.out;
		EXPECT_EQ(bytes, c.in);
		EXPECT_EQ(pos, c.out.size());
	}
	std::string bytes;
	for (const char* broken : {"", "plain", "\"unended", "\"bad \\x\"", "\"short \\u00\"", "\"\\u12g4\""}) {
		size_t pos = 0;
		EXPECT_FALSE(ReadJsonString(broken, pos, bytes)) << broken;
		// A failed read leaves pos where it was, even when the fault lies deep in the literal.
		EXPECT_EQ(pos, 0u);
	}
	size_t pos = 0;
	// A code point too large for one byte comes back as UTF-8, here three bytes for 20ac.
	ASSERT_TRUE(ReadJsonString("\"\\u20ac\\/\"", pos, bytes)); // what another writer may use
	EXPECT_EQ(bytes, "\xe2\x82\xac/");
	EXPECT_EQ(JsonObject().add("a", int32_t{-1}).add("b", true).add("c", 0.5).add("d", "x").str(),
	          "{\"a\":-1,\"b\":true,\"c\":0.5,\"d\":\"x\"}");
}

// Init's printed lines name the files it could not open; they say more than its first error.
TEST(ToolsParts, InitFailureNamesTheRootAndWhatIsMissing)
{
	kxtest::TempDir root;
	// The root is fixed so that the start of every expected message is known. The variable belongs
	// to the process, so it stays set until the unsetenv below.
	setenv("KX_VENDOR_ROOT", root.path().c_str(), 1);
	const std::string head = "Init returned -1 with the vendor root " + root.path();
	const struct
	{
		// Files that could not be opened come first and replace the first error, each named once
		// however often it was printed. Without any, the first error is used; the first adapter
		// line is added to it only where that error says the adapter refused a model. With
		// neither, the message ends after the root.
		std::string printed, firstError, says;
	} cases[] = {
		{"read a.bin success!\nopen file " + root.file("b.bin") + " failed\nopen file x failed\nopen file x failed\n",
	     "load failed", ": cannot read " + root.file("b.bin") + ", x"},
		{"read a.bin success!\n", "getHandle(), failed to load lib", ": getHandle(), failed to load lib"},
		{"read a.bin success!\nPmNNAdapter: wrong magic\nPmNNAdapter: later\n",
	     "the adapter refused the model file a.bin (9 bytes)",
	     ": the adapter refused the model file a.bin (9 bytes): wrong magic"},
		{"PmNNAdapter: unrelated\n", "model file a.bin is missing or empty", ": model file a.bin is missing or empty"},
		{"", "", ""},
	};
	for (const auto& c : cases)
		EXPECT_EQ(DescribeInitFailure(-1, c.printed, c.firstError), head + c.says);
	// A root that does not exist is reported as such, ahead of the first error "x".
	setenv("KX_VENDOR_ROOT", root.file("absent").c_str(), 1);
	EXPECT_EQ(DescribeInitFailure(-4, "", "x"),
	          "Init returned -4 with the vendor root " + root.file("absent") + ": no such folder");
	// Without the variable the root falls back to the one built in; absolute makes the two
	// comparable if the current one is relative.
	unsetenv("KX_VENDOR_ROOT");
	EXPECT_EQ(std::filesystem::absolute(CurrentVendorRoot()).string(), KX_LINKED_VENDOR_ROOT);
}

TEST(ToolsParts, LocationTextGivesTheRegion)
{
	const Region r = ParseLocation(
		"score:0,coordinatex:412,coordinatey:188,width:300,height:298,superwidth:192,superheight:192,category:3");
	EXPECT_EQ(r.x, 412);
	EXPECT_EQ(r.y, 188);
	EXPECT_EQ(r.width, 300);
	EXPECT_EQ(r.height, 298);
	EXPECT_EQ(r.superWidth, 192);
	EXPECT_EQ(r.category, 3);
	// Empty text gives a region of width 0, which stands for no place.
	EXPECT_EQ(ParseLocation("").width, 0);
	EXPECT_EQ(CodeTypeName(0), "qrcode");
	// A type number without a name still gives a usable text.
	EXPECT_EQ(CodeTypeName(9), "type 9");
}

TEST(ToolsParts, FramingCentresAndShrinksToFit)
{
	cv::Mat small(100, 200, CV_8UC1, cv::Scalar(7));
	// The 200 x 100 picture keeps its size and is centred: (1280 - 200) / 2 = 540 and (720 - 100)
	// / 2 = 310. It therefore covers columns 540 to 739 and rows 310 to 409, and at() takes the
	// row first.
	cv::Mat framed = PlaceInFrame(small, {1280, 720});
	ASSERT_EQ(framed.size(), cv::Size(1280, 720));
	EXPECT_EQ(framed.at<uint8_t>(310, 540), 7);
	EXPECT_EQ(framed.at<uint8_t>(309, 540), kFrameBackground);
	EXPECT_EQ(framed.at<uint8_t>(310, 539), kFrameBackground);
	EXPECT_EQ(framed.at<uint8_t>(409, 739), 7);
	EXPECT_EQ(framed.at<uint8_t>(410, 739), kFrameBackground);

	cv::Mat large(2000, 1000, CV_8UC1, cv::Scalar(7));
	framed = PlaceInFrame(large, {1280, 720});
	ASSERT_EQ(framed.size(), cv::Size(1280, 720));
	// The height decides the scale, 720 / 2000 = 0.36, and the width follows it. Counting the
	// pixels of value 7 works because the background has another value.
	EXPECT_EQ(cv::countNonZero(framed == 7), 360 * 720); // 1000 x 2000 scaled to 360 x 720

	cv::Size size;
	EXPECT_TRUE(ParseFrameSize("1280x720", size));
	EXPECT_EQ(size, cv::Size(1280, 720));
	for (const char* bad : {"1280", "0x720", "1280x-1", "1280x720x3", "axb", ""})
		EXPECT_FALSE(ParseFrameSize(bad, size)) << bad;
}

TEST(ToolsParts, JudgingComparesBytes)
{
	// The first argument says whether the picture holds a code, the last lists the texts read. One
	// exact match among several texts is enough; a trailing line break makes a text wrong. Without
	// a code, reading nothing is Clean and any text is Wrong.
	EXPECT_EQ(Judge(true, "abc", {"abc"}), Outcome::Correct);
	EXPECT_EQ(Judge(true, "abc", {"x", "abc"}), Outcome::Correct);
	EXPECT_EQ(Judge(true, "abc\r\n", {"abc"}), Outcome::Wrong);
	EXPECT_EQ(Judge(true, "abc", {}), Outcome::Missed);
	EXPECT_EQ(Judge(false, "", {}), Outcome::Clean);
	EXPECT_EQ(Judge(false, "", {"abc"}), Outcome::Wrong);
}

TEST(ToolsParts, MedianAndNearestRankPercentile)
{
	EXPECT_EQ(kxtools::Median({3, 1, 2}), 2);
	// An even count gives the mean of the middle two, here 2 and 3; an empty list gives 0.
	EXPECT_EQ(kxtools::Median({4, 1, 2, 3}), 2.5);
	EXPECT_EQ(kxtools::Median({}), 0);
	std::vector<double> hundred;
	// Filled from high to low, so the result cannot rest on the input being sorted.
	for (int i = 100; i >= 1; --i)
		hundred.push_back(i);
	EXPECT_EQ(kxtools::Percentile(hundred, 95), 95);
	// The nearest rank is rounded up: 0.95 x 2 = 1.9 gives the second smallest value, with no
	// interpolation.
	EXPECT_EQ(kxtools::Percentile({5, 1}, 95), 5);
	EXPECT_EQ(kxtools::Percentile({7}, 95), 7);
}

TEST(ToolsParts, SummariesPerSetAndOverAll)
{
	const std::vector<Sample> samples{
		{"a", "1.png", "engine", true, Outcome::Correct, 10},
		{"a", "2.png", "engine", false, Outcome::Wrong, 30},
		{"b", "3.png", "engine", true, Outcome::Missed, 20},
		{"a", "1.png", "zxing", true, Outcome::Correct, 1},
	};
	const std::vector<Summary> s = Summarise(samples);
	// Rows run set by set with the readers inside each: 0 and 1 are a, 2 and 3 are b, 4 and 5 are
	// all, the engine first in each pair. A pair without samples still gets its row, so the
	// indices hold.
	ASSERT_EQ(s.size(), 6u); // (a, b, all) x (engine, zxing)
	EXPECT_EQ(s[0].set, "a");
	EXPECT_EQ(s[0].reader, "engine");
	EXPECT_EQ(s[0].pictures, 2);
	EXPECT_EQ(s[0].withCode, 1);
	EXPECT_EQ(s[0].correct, 1);
	EXPECT_EQ(s[0].wrong, 1);
	EXPECT_EQ(s[0].medianMs, 20);
	EXPECT_EQ(s[4].set, "all");
	EXPECT_EQ(s[4].pictures, 3);
	EXPECT_EQ(s[4].missed, 1);
	// Over 10, 20 and 30 the rank is 0.95 x 3 = 2.85, rounded up to the third value.
	EXPECT_EQ(s[4].p95Ms, 30);
	EXPECT_EQ(s[3].pictures, 0); // zxing read nothing of set b
}

TEST(ToolsParts, OnlyReadInputsTakeOutputNames)
{
	// A code's text file sorts before its .webp picture; the picture must keep its own name.
	kxtest::TempDir dir;
	const std::string text = dir.write("a.txt", "hello");
	const std::string picture = dir.write("a.webp", "");
	const std::string nested = dir.write("sub/a.png", "");
	dir.write("sub/notes.txt", "");

	// The pictures are empty files, so the kind is settled without decoding them. Inputs that
	// cannot be read stay in the list but take no label, which leaves "a" free for the picture;
	// the same picture given again becomes "a-2".
	const std::vector<Input> given = ExpandInputs({text, picture, dir.file("missing.png"), picture});
	ASSERT_EQ(given.size(), 4u);
	EXPECT_EQ(given[0].kind, InputKind::Unreadable);
	EXPECT_EQ(given[0].label, "");
	EXPECT_EQ(given[1].kind, InputKind::Picture);
	EXPECT_EQ(given[1].label, "a");
	EXPECT_EQ(given[2].kind, InputKind::Unreadable);
	EXPECT_EQ(given[3].label, "a-2");

	// In a walked folder the text files are dropped rather than listed as unreadable, and a
	// subfolder's name becomes part of the label, so sub/a.png does not clash with a.webp.
	const std::vector<Input> walked = ExpandInputs({dir.path()});
	ASSERT_EQ(walked.size(), 2u); // folders yield pictures and videos only
	EXPECT_EQ(walked[0].path, picture);
	EXPECT_EQ(walked[0].label, "a");
	EXPECT_EQ(walked[1].path, nested);
	EXPECT_EQ(walked[1].label, "sub_a");
	EXPECT_TRUE(walked[0].fromFolder);
}

// Makes a result whose 10 x 10 box is centred on the point, so centre() gives back exactly (x, y)
// and a test can place a result by its centre alone.
CodeResult At(float x, float y, const std::string& text = "t")
{
	CodeResult r{text, "QRCode", BoxCorners(x - 5, y - 5, 10, 10), true};
	return r;
}

TEST(ToolsParts, CornerFilesAreToldFromTextsAndBadLinesRefused)
{
	// SETS has to stand alone on the first line that is neither blank nor a comment. Corners ahead
	// of it make the file a plain text here, though ParseCornerFile names that case in its
	// message.
	for (const char* text : {"hello", "", "# only a comment\n", "SETS are fun\n", "0 0 10 0 10 10 0 10\nSETS\n"})
		EXPECT_FALSE(IsCornerFile(text)) << text;
	for (const char* corners : {"SETS", "# corners\nSETS\n", "# a\r\n\r\n  SETS \r\n1 1 9 1 9 9 1 9\r\n"})
		EXPECT_TRUE(IsCornerFile(corners)) << corners;

	std::vector<Quad> codes;
	std::string error;
	ASSERT_TRUE(ParseCornerFile("# c\r\nSETS\r\n0 0 10 0 10 10 0 10\r\n\n# between\n1.5 -2 3e1 0 30 20 1.5 20 \n",
	                            codes, error))
		<< error;
	ASSERT_EQ(codes.size(), 2u);
	EXPECT_EQ(codes[0][2], cv::Point2f(10, 10));
	EXPECT_EQ(codes[1][0], cv::Point2f(1.5f, -2));
	EXPECT_EQ(codes[1][1], cv::Point2f(30, 0));
	// The SETS line alone is valid and means a picture without a code. The two codes of the call
	// before must be gone from the vector.
	EXPECT_TRUE(ParseCornerFile("# no code here\nSETS\n", codes, error));
	EXPECT_TRUE(codes.empty());

	const struct
	{
		const char* content;
		const char* message;
	} bad[] = {
		{"# c\nSETS\n0 0 10 0 10 10\n", "line 3: wants eight numbers x1 y1 x2 y2 x3 y3 x4 y4, not \"0 0 10 0 10 10\""},
		{"SETS\n0 0 10 0 10 10 0 10 4\n", "line 2: wants eight numbers"},
		{"SETS\n0 0 10 0 10 ten 0 10\n", "line 2: wants eight numbers"},
		{"SETS\n0 0 10 0 10 10 0 10\n0,0,10,0,10,10,0,10\n", "line 3: wants eight numbers"},
		{"SETS\n0 0 10 0 20 0 30 0\n", "line 2: the corners enclose no area"},
		{"# c\n0 0 10 0 10 10 0 10\nSETS\n", "line 2: corners before the SETS line"},
		{"# c\n", "no SETS line"},
	};
	for (const auto& b : bad) {
		EXPECT_FALSE(ParseCornerFile(b.content, codes, error)) << b.content;
		// Only the start of the message is compared, so most cases leave out the quoted line. The
		// line numbers count from 1 and include comment lines.
		EXPECT_EQ(error.rfind(b.message, 0), 0u) << error;
	}
}

TEST(ToolsParts, ResultsReadEveryCodeTheirCentreLiesIn)
{
	// Two codes that overlap in x 60..110, and one turned 45 degrees.
	const std::vector<Quad> codes{
		BoxCorners(10, 10, 100, 80),
		BoxCorners(60, 20, 120, 60),
		{cv::Point2f(300, 0), cv::Point2f(350, 50), cv::Point2f(300, 100), cv::Point2f(250, 50)}};
	const struct
	{
		std::vector<CodeResult> results;
		std::vector<bool> read;
		int falseTexts;
	} cases[] = {
		{{}, {false, false, false}, 0},
		{{At(80, 50)}, {true, true, false}, 0},              // one result in both
		{{At(30, 50), At(150, 50)}, {true, true, false}, 0}, // one in each
		{{At(30, 50), At(30, 60)}, {true, false, false}, 0}, // a code read twice counts once
		{{At(300, 50)}, {false, false, true}, 0},
		{{At(260, 10)}, {false, false, false}, 1},            // inside the turned code's box, outside the code
		{{At(10, 10), At(180, 80)}, {true, true, false}, 0},  // a corner is inside
		{{At(500, 500), At(80, 50)}, {true, true, false}, 1}, // a false text beside a read
		{{CodeResult{"no place", "QRCode", Quad{}, false}}, {false, false, false}, 1},
	};
	for (size_t i = 0; i < std::size(cases); ++i) {
		const CodeHits hits = LocateResults(codes, cases[i].results);
		EXPECT_EQ(hits.read, cases[i].read) << i;
		EXPECT_EQ(hits.falseTexts, cases[i].falseTexts) << i;
	}
}

// A located set of a picture with two overlapping codes and one without a code, a malformed
// corner file, and a text set beside them.
struct ScoringFixture
{
	// Each picture is first written as an empty file, because cv::imwrite makes no folders, and is
	// then overwritten with a real image. The corners in two.txt are the two overlapping boxes of
	// the test above, so (80, 50) lies in both and (150, 50) only in the second. none.png gets no
	// text file at all.
	ScoringFixture()
	{
		const cv::Mat picture(100, 200, CV_8UC1, cv::Scalar(255));
		for (const char* name : {"located/two.png", "located/none.png", "located/bad.png", "text/t.png"}) {
			dir.write(name, "");
			cv::imwrite(dir.file(name), picture);
		}
		dir.write("located/two.txt", "# corners\nSETS\n10 10 110 10 110 90 10 90\n60 20 180 20 180 80 60 80\n");
		dir.write("located/bad.txt", "# corners\nSETS\n10 10 110\n");
		dir.write("text/t.txt", "hello\n");
	}
	// Owns the files, so the fixture has to live until the photos are loaded.
	kxtest::TempDir dir;
};

TEST(ToolsParts, LocatedAndTextSetsAreScoredEachTheirWay)
{
	ScoringFixture f;
	const std::vector<Photo> photos = LoadPhotos({f.dir.path()}, {});
	// The order is by set and then by file name: located/none, located/two, text/t. The picture
	// whose corner file is malformed is dropped, not treated as one without a code.
	ASSERT_EQ(photos.size(), 3u); // bad.png is left out
	const Photo &none = photos[0], &two = photos[1], &text = photos[2];
	EXPECT_EQ(none.file, "none.png");
	// It has no corner file of its own; the set it lies in makes it a located picture without a
	// code.
	EXPECT_TRUE(none.located);
	EXPECT_FALSE(none.hasCode);
	EXPECT_EQ(two.set, "located");
	EXPECT_TRUE(two.located && two.hasCode);
	ASSERT_EQ(two.codes.size(), 2u);
	EXPECT_FALSE(text.located);
	EXPECT_EQ(text.expected, "hello\n");

	// The last two arguments are whether the read was aborted and its time in milliseconds. The
	// point (195, 95) lies outside both codes, which end at x = 180 and y = 90, so it adds a false
	// text to a picture that is otherwise read in full.
	std::vector<Sample> samples{
		ScoreReading(two, "a", {At(80, 50), At(195, 95)}, false, 3),
		ScoreReading(none, "a", {At(80, 50)}, false, 1),
		ScoreReading(text, "a", {At(0, 0, "hello\n")}, false, 2),
		ScoreReading(two, "b", {At(150, 50)}, false, 4),
		ScoreReading(none, "b", {}, false, 1),
		ScoreReading(text, "b", {}, true, 9),
	};
	EXPECT_EQ(samples[0].outcome, Outcome::Correct);
	EXPECT_EQ(samples[0].codesRead, 2);
	EXPECT_EQ(samples[0].falseTexts, 1);
	EXPECT_EQ(samples[1].outcome, Outcome::Wrong);
	EXPECT_EQ(samples[1].falseTexts, 1);
	EXPECT_EQ(samples[2].outcome, Outcome::Correct); // a text set judges the text alone
	EXPECT_FALSE(samples[2].located);
	// One flag per code in the corner file's order: the centre (150, 50) is right of the first
	// code's edge at 110.
	EXPECT_EQ(samples[3].codeRead, (std::vector<bool>{false, true}));
	EXPECT_EQ(samples[4].outcome, Outcome::Clean);
	EXPECT_EQ(samples[5].outcome, Outcome::Missed);

	const std::vector<Summary> s = Summarise(samples);
	ASSERT_EQ(s.size(), 4u); // text first, then located; one set of each, so no "all"
	EXPECT_FALSE(s[0].located);
	EXPECT_EQ(s[0].set, "text");
	EXPECT_EQ(s[0].correct, 1);
	EXPECT_TRUE(s[2].located);
	EXPECT_EQ(s[2].set, "located");
	EXPECT_EQ(s[2].reader, "a");
	// Reader a's two located pictures are added up: two.png gives both codes and one false text,
	// none.png another false text, and the median of 3 and 1 ms is 2.
	EXPECT_EQ(s[2].pictures, 2);
	EXPECT_EQ(s[2].codes, 2);
	EXPECT_EQ(s[2].codesRead, 2);
	EXPECT_EQ(s[2].picturesRead, 1);
	EXPECT_EQ(s[2].falseTexts, 2);
	EXPECT_EQ(s[2].medianMs, 2);
	EXPECT_EQ(s[3].codesRead, 1);
	EXPECT_EQ(s[3].falseTexts, 0);
}

TEST(ToolsParts, FramingMovesTheCorners)
{
	ScoringFixture f;
	const std::vector<Photo> framed = LoadPhotos({f.dir.file("located")}, {400, 400});
	ASSERT_EQ(framed.size(), 2u);
	ASSERT_EQ(framed[1].codes.size(), 2u);
	// In a 400 x 400 frame the offset is ((400 - 200) / 2, (400 - 100) / 2), which moves the
	// corner (10, 10) to (110, 160).
	EXPECT_EQ(framed[1].codes[0][0], cv::Point2f(110, 160)); // the picture lands at (100, 150)
	const std::vector<Photo> shrunk = LoadPhotos({f.dir.file("located")}, {100, 100});
	ASSERT_EQ(shrunk.size(), 2u);
	// The corner (180, 80) is halved to (90, 40) and then moved down by 25. Scaling has to come
	// before the offset.
	EXPECT_EQ(shrunk[1].codes[1][2], cv::Point2f(90, 65)); // half size at (0, 25)
	EXPECT_EQ(FramedArea({200, 100}, {100, 100}), cv::Rect(0, 25, 100, 50));
}

// zxing-cpp's reader on the picture that fails one of the installed library's assertions: the read
// is abandoned and counts as reading nothing, every time, and the next picture reads as usual.
TEST(ToolsParts, AnAbortingReaderReadsNothing)
{
	ScoringFixture f;
	const std::vector<Photo> photos = LoadPhotos({f.dir.file("located")}, {});
	ASSERT_EQ(photos.size(), 2u);
	const cv::Mat aborts = kxtest::ReadPbm(kxtest::LibraryAbortPbm());
	const cv::Mat reads = kxtest::RenderSymbol(ZXing::BarcodeFormat::QRCode, "after the abort", 4);
	const std::unique_ptr<Reader> zxing = MakeZXingReader();
	for (int round = 0; round < 2; ++round) { // the guard holds for every read
		const std::vector<CodeResult> none = zxing->read(aborts);
		EXPECT_TRUE(none.empty());
		// aborted() speaks of the latest read only, so it is asked before the next one; the good
		// read below sets it back to false.
		EXPECT_TRUE(zxing->aborted());
		const Sample lost = ScoreReading(photos[1], zxing->name(), none, zxing->aborted(), 1);
		EXPECT_EQ(lost.outcome, Outcome::Missed);
		EXPECT_TRUE(lost.aborted);
		const std::vector<CodeResult> one = zxing->read(reads);
		ASSERT_EQ(one.size(), 1u);
		EXPECT_EQ(one[0].text, "after the abort");
		EXPECT_FALSE(zxing->aborted());
	}
}

TEST(ToolsParts, TheEnginesRegionIsItsResultsPlace)
{
	ScanOutcome outcome;
	// An outcome without a text gives no results, rather than one with an empty text.
	EXPECT_TRUE(ProcessResults(outcome).empty());
	EXPECT_TRUE(ExtendedResults(outcome).empty());
	outcome.text = "abc";
	outcome.format = "QRCode";
	outcome.region =
		ParseLocation("score:0,coordinatex:10,coordinatey:20,width:30,height:40,superwidth:0,superheight:0,category:0");
	for (const std::vector<CodeResult>& results : {ProcessResults(outcome), ExtendedResults(outcome)}) {
		ASSERT_EQ(results.size(), 1u);
		EXPECT_EQ(results[0].text, "abc");
		EXPECT_TRUE(results[0].hasCorners);
		// The location's coordinates are the top-left corner of the region, so the centre is (10 +
		// 30 / 2, 20 + 40 / 2) = (25, 40).
		EXPECT_EQ(results[0].corners, BoxCorners(10, 20, 30, 40));
		EXPECT_EQ(results[0].centre(), cv::Point2f(25, 40));
	}
	EXPECT_EQ(ExtendedResults(outcome)[0].format, "QRCode");
	// Only the place is taken away; the text stays, so a result is still returned, without
	// corners.
	outcome.region = Region{};
	EXPECT_FALSE(ProcessResults(outcome)[0].hasCorners); // a text without a place cannot read a located code
}

} // namespace
