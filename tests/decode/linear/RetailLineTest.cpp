// SPDX-License-Identifier: Apache-2.0
// Retail codes read from one line by the distances between similar edges: each retail symbology
// either way round, through blur and ink spread that widen every bar, nothing from a line whose
// check digit fails or from another symbology.
#include "decode/RegionDecode.h"
#include "decode/linear/RetailLine.h"

#include "support/Symbols.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <string>

using namespace kxtest;

namespace {

// The middle row of a symbol with `module` pixels a module, each bar widened by `spread` pixels
// (ink that runs: half on either side), then blurred.
cv::Mat Line(ZXing::BarcodeFormat format, const std::string& text, int module, double spread, double blur)
{
	const cv::Mat symbol = RenderSymbol(format, text, 4 * module);
	cv::Mat row = symbol.row(symbol.rows / 2).clone();
	if (spread > 0) {
		cv::Mat dark = row < 128;
		cv::dilate(dark, dark, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(int(4 * spread) | 1, 1)));
		row.setTo(0, dark);
	}
	cv::resize(row, row, cv::Size(row.cols / 4, 1), 0, 0, cv::INTER_AREA);
	if (blur > 0)
		cv::GaussianBlur(row, row, cv::Size(0, 0), blur, 0.1);
	return row;
}

} // namespace

TEST(RetailLine, ReadsEachRetailSymbologyEitherWay)
{
	const struct
	{
		ZXing::BarcodeFormat format;
		const char* data;
		const char* text;
		const char* name;
	} codes[] = {
		{ZXing::BarcodeFormat::EAN13, "590123412345", "5901234123457", "EAN-13"},
		{ZXing::BarcodeFormat::EAN13, "400053901710", "4000539017100", "EAN-13"},
		{ZXing::BarcodeFormat::UPCA, "03600029145", "036000291452", "UPC-A"},
		{ZXing::BarcodeFormat::EAN8, "9638507", "96385074", "EAN-8"},
	};
	for (const auto& c : codes)
		for (bool reversed : {false, true})
			for (double spread : {0.0, 0.8})
				for (double blur : {0.0, 1.0}) {
					cv::Mat line = Line(c.format, c.data, 3, spread, blur);
					if (reversed)
						cv::flip(line, line, 1);
					kx::DecodedText out;
					ASSERT_TRUE(kx::ReadRetailLine(line.ptr<uint8_t>(0), line.cols, out))
						<< c.text << " reversed " << reversed << " spread " << spread << " blur " << blur;
					EXPECT_EQ(out.text, c.text);
					EXPECT_EQ(out.format, c.name);
					EXPECT_EQ(out.corners[0].x > out.corners[1].x, reversed) << c.text;
				}
}

TEST(RetailLine, NothingFromAWrongCheckDigitOrAnotherSymbology)
{
	cv::Mat line = Line(ZXing::BarcodeFormat::EAN13, "590123412345", 3, 0.0, 0.0);
	// The last digit's second bar made one module wider: another digit, a failing check.
	const cv::Mat good = line.clone();
	kx::DecodedText out;
	ASSERT_TRUE(kx::ReadRetailLine(good.ptr<uint8_t>(0), good.cols, out));
	const int end = int(out.corners[1].x);
	line.colRange(end - 3 * 3 - 2, end - 3 * 3 + 1).setTo(0);
	EXPECT_FALSE(kx::ReadRetailLine(line.ptr<uint8_t>(0), line.cols, out));
	const cv::Mat other = Line(ZXing::BarcodeFormat::Code128, "590123412345", 3, 0.0, 0.0);
	EXPECT_FALSE(kx::ReadRetailLine(other.ptr<uint8_t>(0), other.cols, out));
	EXPECT_FALSE(kx::ReadRetailLine(nullptr, 100, out));
	EXPECT_FALSE(kx::ReadRetailLine(good.ptr<uint8_t>(0), 40, out));
}

// Bars that ink spread widened by 0.4 of a module: the library's run widths no longer match, the
// distances between similar edges still do.
TEST(RetailLine, ThroughInkSpreadTheLibraryCannotRead)
{
	const cv::Mat line = Line(ZXing::BarcodeFormat::EAN13, "590123412345", 3, 1.2, 0.8);
	cv::Mat lines;
	cv::repeat(line, 4, 1, lines);
	ZXing::DecodeHints hints;
	hints.setFormats(ZXing::BarcodeFormat::LinearCodes).setTryHarder(true).setMaxNumberOfSymbols(1).setMinLineCount(2);
	EXPECT_TRUE(kx::DecodeWholeImage(lines, hints).empty());
	kx::DecodedText out;
	ASSERT_TRUE(kx::ReadRetailLine(line.ptr<uint8_t>(0), line.cols, out));
	EXPECT_EQ(out.text, "5901234123457");
}
