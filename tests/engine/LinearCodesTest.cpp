// SPDX-License-Identifier: Apache-2.0
// ProcessExtended reads linear and stacked codes: in the whole frame when nothing is boxed, in a
// region by lines across its bars before the library's own search; nothing from stripes.
#include "support/EngineFixture.h"

#include "support/Scenes.h"
#include "support/Symbols.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <string>

using namespace kxtest;

namespace {

const cv::Size k720p(1280, 720);

// A symbol turned by degrees at the centre of a 720p frame, and the upright box round it.
struct Turned
{
	cv::Mat frame;
	cv::Rect box;
};

Turned TurnedCode(ZXing::BarcodeFormat format, const std::string& text, int module, double degrees)
{
	TurnedSymbol turned = TurnSymbol(RenderSymbol(format, text, module), k720p, degrees, 200);
	return {turned.frame, turned.box.boundingRect() & cv::Rect(0, 0, k720p.width, k720p.height)};
}

class LinearCodes : public Engine
{
protected:
	struct Scan
	{
		int32_t ret = 0;
		KXScanReport report = Report();
		KXFrameCode codes[2] = {};
		std::string texts = std::string(200, '#');
		std::string text() const
		{
			return codes[0].textWritten ? texts.substr(size_t(codes[0].textOffset), size_t(codes[0].textLength)) : "";
		}
	};

	Scan Extended(const cv::Mat& frame, uint32_t flags)
	{
		Scan s;
		const KXScanOptions options = CodeOptions(flags, s.codes, 2, &s.texts[0], int32_t(s.texts.size()));
		CodeInfoResult result{};
		PointLocationInfo at{};
		s.ret = ScanExtended(frame, result, &at, &options, &s.report);
		return s;
	}
};

const uint32_t kEvery = KX_SCAN_ALL | KX_SCAN_EVERY_CODE | KX_SCAN_LARGE_CODES;

} // namespace

// A code the detector boxed nothing of is read from the whole frame, linear or stacked, when
// other codes are asked for; the QR and matrix read alone would not.
TEST_F(LinearCodes, WholeFrameWhenNothingIsBoxed)
{
	ASSERT_EQ(initResult, 0);
	const struct
	{
		const char* name;
		Turned scene;
		const char* text;
		const char* format;
	} cases[] = {
		{"EAN-13", TurnedCode(ZXing::BarcodeFormat::EAN13, "590123412345", 3, 20.0), "5901234123457", "EAN-13"},
		{"Code 128", TurnedCode(ZXing::BarcodeFormat::Code128, "parcel 45/KX", 2, 100.0), "parcel 45/KX", "Code128"},
		{"PDF417", TurnedCode(ZXing::BarcodeFormat::PDF417, "boarding pass KX45", 2, 10.0), "boarding pass KX45",
	     "PDF417"},
	};
	ScriptDetection(NoDetection());
	for (const auto& c : cases) {
		const Scan s = Extended(c.scene.frame, kEvery);
		ASSERT_EQ(s.ret, 0) << c.name;
		EXPECT_EQ(s.report.step, KX_STEP_WHOLE_FRAME) << c.name;
		ASSERT_EQ(s.report.codesWritten, 1) << c.name;
		EXPECT_EQ(s.text(), c.text) << c.name;
		EXPECT_STREQ(s.codes[0].format, c.format) << c.name;
		EXPECT_EQ(s.codes[0].region, -1) << c.name;
		EXPECT_EQ(s.codes[0].codeType, 3) << c.name;
		const cv::Point2f centre((s.codes[0].corners[0] + s.codes[0].corners[4]) / 2.f,
		                         (s.codes[0].corners[1] + s.codes[0].corners[5]) / 2.f);
		EXPECT_LT(cv::norm(centre - cv::Point2f(640.f, 360.f)), 30.0) << c.name;
		EXPECT_EQ(Extended(c.scene.frame, kEvery & ~uint32_t(KX_SCAN_OTHER_CODES)).ret, -1) << c.name;
	}
}

// A boxed linear code is read by lines across its bars first, whatever the classifier said of it
// (a QR or no-code verdict reaches them as the last retry).
TEST_F(LinearCodes, ARegionIsReadAcrossItsBars)
{
	ASSERT_EQ(initResult, 0);
	const Turned t = TurnedCode(ZXing::BarcodeFormat::Code128, "KX across 45", 2, 30.0);
	ScriptDetection(DetectorBytes(t.box, k720p));
	for (int cls : {3, 0, 4}) {
		ScriptCodeClass(cls);
		const Scan s = Extended(t.frame, kEvery);
		ASSERT_EQ(s.ret, 0) << cls;
		EXPECT_EQ(s.report.step, KX_STEP_SCAN_LINES) << cls;
		EXPECT_EQ(s.text(), "KX across 45") << cls;
		EXPECT_EQ(s.codes[0].region, 0) << cls;
		EXPECT_EQ(s.codes[0].codeType, 3) << cls;
	}
}

// Stripes of one width and a page of text hold bars of a sort, but no code.
TEST_F(LinearCodes, NoTextFromStripesOrText)
{
	ASSERT_EQ(initResult, 0);
	cv::Mat stripes(k720p, CV_8UC1, cv::Scalar(200));
	for (int x = 300; x < 980; ++x)
		stripes(cv::Rect(x, 200, 1, 320)).setTo((x / 6) % 2 ? 40 : 210);
	cv::Mat page(k720p, CV_8UC1, cv::Scalar(230));
	for (int y = 60; y < 700; y += 40)
		cv::putText(page, "IIIll1|| lllIII 1111 |||| EAN 5901234123457", {40, y}, cv::FONT_HERSHEY_PLAIN, 2.4,
		            cv::Scalar(20), 2);
	ScriptDetection(NoDetection());
	for (const cv::Mat& frame : {stripes, page}) {
		const Scan s = Extended(frame, kEvery);
		EXPECT_EQ(s.ret, -1);
		EXPECT_EQ(s.report.codeCount, 0);
	}
}
