// SPDX-License-Identifier: Apache-2.0
// The small parts the tools are made of.
#include "tools/common/Base64Text.h"
#include "tools/common/EngineSession.h"
#include "tools/common/Framing.h"
#include "tools/common/Inputs.h"
#include "tools/common/Json.h"
#include "tools/kxbench/Tally.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kxtools;
using namespace kxbench;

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
	EXPECT_EQ(Base64TextLength(59), text.size());
	EXPECT_EQ(Base64Decode(reinterpret_cast<const uint8_t*>(text.data()), text.size()), bytes);
	EXPECT_EQ(Base64TextLength(57), 78u);
	EXPECT_EQ(Base64TextLength(58), 82u);
	EXPECT_EQ(Base64TextLength(0), 0u);
}

TEST(ToolsParts, JsonStringsStayValid)
{
	const struct {
		std::string in, out;
	} cases[] = {
		{"plain", "\"plain\""},
		{"quote\" back\\ tab\t nl\n cr\r", "\"quote\\\" back\\\\ tab\\t nl\\n cr\\r\""},
		{std::string("nul\0bell\x07", 9), "\"nul\\u0000bell\\u0007\""},
		{"gr\xc3\xbc\xc3\x9f \xe2\x82\xac", "\"gr\xc3\xbc\xc3\x9f \xe2\x82\xac\""}, // UTF-8 passes through
		{"latin1 \xfc", "\"latin1 \\u00fc\""},                                // a lone byte does not
		{"cut \xe2\x82", "\"cut \\u00e2\\u0082\""},
	};
	for (const auto& c : cases)
		EXPECT_EQ(JsonString(c.in), c.out);
	EXPECT_EQ(JsonObject().add("a", int32_t{-1}).add("b", true).add("c", 0.5).add("d", "x").str(),
	          "{\"a\":-1,\"b\":true,\"c\":0.5,\"d\":\"x\"}");
}

TEST(ToolsParts, LocationTextGivesTheRegion)
{
	const Region r =
		ParseLocation("score:0,coordinatex:412,coordinatey:188,width:300,height:298,superwidth:192,superheight:192,category:3");
	EXPECT_EQ(r.x, 412);
	EXPECT_EQ(r.y, 188);
	EXPECT_EQ(r.width, 300);
	EXPECT_EQ(r.height, 298);
	EXPECT_EQ(r.superWidth, 192);
	EXPECT_EQ(r.category, 3);
	EXPECT_EQ(ParseLocation("").width, 0);
	EXPECT_EQ(CodeTypeName(0), "qrcode");
	EXPECT_EQ(CodeTypeName(9), "type 9");
}

TEST(ToolsParts, FramingCentresAndShrinksToFit)
{
	cv::Mat small(100, 200, CV_8UC1, cv::Scalar(7));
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
	EXPECT_EQ(cv::countNonZero(framed == 7), 360 * 720); // 1000 x 2000 scaled to 360 x 720

	cv::Size size;
	EXPECT_TRUE(ParseFrameSize("1280x720", size));
	EXPECT_EQ(size, cv::Size(1280, 720));
	for (const char* bad : {"1280", "0x720", "1280x-1", "1280x720x3", "axb", ""})
		EXPECT_FALSE(ParseFrameSize(bad, size)) << bad;
}

TEST(ToolsParts, JudgingComparesBytes)
{
	EXPECT_EQ(Judge(true, "abc", {"abc"}), Outcome::Correct);
	EXPECT_EQ(Judge(true, "abc", {"x", "abc"}), Outcome::Correct);
	EXPECT_EQ(Judge(true, "abc\r\n", {"abc"}), Outcome::Wrong);
	EXPECT_EQ(Judge(true, "abc", {}), Outcome::Missed);
	EXPECT_EQ(Judge(false, "", {}), Outcome::Clean);
	EXPECT_EQ(Judge(false, "", {"abc"}), Outcome::Wrong);
}

TEST(ToolsParts, MedianAndNearestRankPercentile)
{
	EXPECT_EQ(Median({3, 1, 2}), 2);
	EXPECT_EQ(Median({4, 1, 2, 3}), 2.5);
	EXPECT_EQ(Median({}), 0);
	std::vector<double> hundred;
	for (int i = 100; i >= 1; --i)
		hundred.push_back(i);
	EXPECT_EQ(Percentile(hundred, 95), 95);
	EXPECT_EQ(Percentile({5, 1}, 95), 5);
	EXPECT_EQ(Percentile({7}, 95), 7);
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

	const std::vector<Input> given = ExpandInputs({text, picture, dir.file("missing.png"), picture});
	ASSERT_EQ(given.size(), 4u);
	EXPECT_EQ(given[0].kind, InputKind::Unreadable);
	EXPECT_EQ(given[0].label, "");
	EXPECT_EQ(given[1].kind, InputKind::Picture);
	EXPECT_EQ(given[1].label, "a");
	EXPECT_EQ(given[2].kind, InputKind::Unreadable);
	EXPECT_EQ(given[3].label, "a-2");

	const std::vector<Input> walked = ExpandInputs({dir.path()});
	ASSERT_EQ(walked.size(), 2u); // folders yield pictures and videos only
	EXPECT_EQ(walked[0].path, picture);
	EXPECT_EQ(walked[0].label, "a");
	EXPECT_EQ(walked[1].path, nested);
	EXPECT_EQ(walked[1].label, "sub_a");
	EXPECT_TRUE(walked[0].fromFolder);
}

} // namespace
