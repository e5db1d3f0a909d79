// SPDX-License-Identifier: Apache-2.0
// zxing-cpp 1.4's PDF417 decoder, handed a symbol whose row indicators claim fewer codewords than
// its error-correction level needs, reads before its tables and may return a false text. Such a
// read is left as a failed assertion is: no text, and the other formats of the picture still read.
#include "decode/LibraryReader.h"
#include "decode/ReadBarcodes.h"
#include "decode/guard/Pdf417Codewords.h"

#include "support/LogCapture.h"
#include "support/Pdf417Drawing.h"
#include "support/PhotoReader.h"
#include "support/Symbols.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace ZXing;

namespace {

struct Unsound
{
	const char* file; // the shared picture drawn the same way
	kxtest::Pdf417Drawing drawing;
};

kxtest::Pdf417Drawing Drawing(int rows, int columns, int level, int module, int rowHeight)
{
	kxtest::Pdf417Drawing d;
	d.rows = rows;
	d.columns = columns;
	d.ecLevel = level;
	d.codewords = kxtest::UnsoundPdf417Codewords(rows, columns);
	d.module = module;
	d.rowHeight = rowHeight;
	d.firstRowHeight = 1;
	return d;
}

const Unsound kUnsound[] = {
	{"pdf417-false-decode.pgm", Drawing(15, 3, 6, 6, 24)}, // the library alone reads a false text
	{"oob_3x2_ec2.pgm", Drawing(3, 2, 2, 3, 9)},
};

DecodeHints Pdf417Only()
{
	DecodeHints hints;
	hints.setFormats(BarcodeFormat::PDF417);
	return hints;
}

} // namespace

// The drawing reproduces the shared pictures that showed the fault, pixel for pixel.
TEST(Pdf417Fault, DrawingsAreTheSharedPictures)
{
	for (const Unsound& u : kUnsound) {
		const std::string path = std::string(KX_SHARED_TESTDATA) + "/crashes/pdf417/" + u.file;
		if (!std::filesystem::exists(path))
			GTEST_SKIP() << path << " is not here";
		const cv::Mat shared = kxtest::ReadPgm(path);
		const cv::Mat drawn = kxtest::DrawPdf417(u.drawing);
		ASSERT_EQ(drawn.size(), shared.size()) << u.file;
		EXPECT_EQ(cv::norm(drawn, shared, cv::NORM_INF), 0.0) << u.file;
	}
}

TEST(Pdf417Fault, UnsoundSymbolGivesNoText)
{
	for (const Unsound& u : kUnsound) {
		SCOPED_TRACE(u.file);
		kxtest::LogCapture log;
		const cv::Mat picture = kxtest::DrawPdf417(u.drawing);
		for (const Result& r : LibraryReadBarcodes(kxtest::LumView(picture), Pdf417Only()))
			ADD_FAILURE() << "the library read " << r.text();
		EXPECT_TRUE(log.containsSubstring("vrk zxing-cpp was handed a PDF417 symbol with fewer codewords than its "
		                                  "error-correction level needs; the read was abandoned"));
		EXPECT_TRUE(ReadBarcodes(kxtest::LumView(picture), DecodeHints()).empty()) << "the driver, every format";
	}
}

// A left read costs the picture nothing else: its QR code reads, and a sound PDF417 still does.
TEST(Pdf417Fault, OtherSymbolsOfThePictureStillRead)
{
	const cv::Mat unsound = kxtest::DrawPdf417(kUnsound[0].drawing);
	const cv::Mat qr = kxtest::RenderSymbol(BarcodeFormat::QRCode, "beside it", 6);
	cv::Mat picture(unsound.rows + qr.rows, std::max(unsound.cols, qr.cols), CV_8UC1, cv::Scalar(255));
	unsound.copyTo(picture(cv::Rect(0, 0, unsound.cols, unsound.rows)));
	qr.copyTo(picture(cv::Rect(0, unsound.rows, qr.cols, qr.rows)));
	const Results found = LibraryReadBarcodes(kxtest::LumView(picture), DecodeHints());
	ASSERT_EQ(found.size(), 1u);
	EXPECT_EQ(found[0].format(), BarcodeFormat::QRCode);
	EXPECT_EQ(found[0].text(), "beside it");

	const cv::Mat sound = kxtest::RenderSymbol(BarcodeFormat::PDF417, "a sound symbol", 3);
	const Results read = LibraryReadBarcodes(kxtest::LumView(sound), Pdf417Only());
	ASSERT_EQ(read.size(), 1u);
	EXPECT_EQ(read[0].text(), "a sound symbol");
}

TEST(Pdf417Fault, CodewordsSoundOnlyWithRoomForTheLevel)
{
	const struct
	{
		std::vector<int> codewords;
		int level;
		bool sound;
	} cases[] = {
		{std::vector<int>(3, 1), 0, true},   // 2 error-correction codewords, 1 more
		{std::vector<int>(2, 1), 0, false},  // no room for the length descriptor
		{std::vector<int>(45, 1), 6, false}, // 128 claimed
		{std::vector<int>(129, 1), 6, true},
		{std::vector<int>(600, 1), 8, true},
		{{-83, 1, 1, 1}, 0, false}, // the count written from the row indicators
		{{929, 1, 1, 1}, 0, false},
		{std::vector<int>(5, 928), 1, true},
		{std::vector<int>(5, 1), -1, false},
		{std::vector<int>(600, 1), 9, false},
		{{}, 0, false},
	};
	for (const auto& c : cases)
		EXPECT_EQ(Pdf417CodewordsSound(c.codewords, c.level), c.sound) << c.codewords.size() << " at level " << c.level;
	std::vector<int> clamped = {-83, 0, 928, 929, 5000};
	ClampPdf417Codewords(clamped);
	EXPECT_EQ(clamped, (std::vector<int>{0, 0, 928, 928, 928}));
}
