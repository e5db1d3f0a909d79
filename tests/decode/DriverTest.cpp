// SPDX-License-Identifier: Apache-2.0
#include "decode/BinaryBitmapEx.h"
#include "decode/CreateBitmap.h"
#include "decode/FastWindowBinarizer.h"
#include "decode/HybridBinarizerZx.h"
#include "decode/ImgSource.h"
#include "decode/LibraryBinarizerBitmap.h"
#include "decode/LumImagePyramid.h"
#include "decode/ReadBarcodes.h"
#include "decode/ReadLayer.h"
#include "decode/SetupLumImageView.h"

#include "LibraryReference.h"
#include "support/Symbols.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <stdexcept>
#include <string>

using namespace ZXing;

namespace {

// Drives the barcode reader end to end on rendered symbols and checks both its results and the
// path it took, which shows only in its debug messages. A typical test renders a symbol, degrades
// it, starts a log capture, calls ReadBarcodes, then infers from the captured text which of the
// three binarizer attempts succeeded. The capture has to exist before the call whose messages are
// examined. Later tests take the parts on their own: reading one layer in two passes, building the
// downscaled layers, converting to gray and choosing a bitmap class.
constexpr int kDebug = 3;

bool HasPrefix(const kxtest::LogCapture& log, const std::string& prefix)
{
	// Passing 0 as the start of rfind allows a match at index 0 alone, so this is a starts-with
	// test that doesn't search the rest of the text. A prefix is needed because the timed messages
	// end in a cost that differs from run to run.
	for (const auto& m : log.messages())
		if (m.priority == kDebug && m.text.rfind(prefix, 0) == 0)
			return true;
	return false;
}

// Unlike HasPrefix, this ignores the message priority. The comparison yields 0 or 1, which is
// added straight to the count.
int CountPrefix(const kxtest::LogCapture& log, const std::string& prefix)
{
	int n = 0;
	for (const auto& m : log.messages())
		n += m.text.rfind(prefix, 0) == 0;
	return n;
}

// Which attempt ended the call, from its success message; -1 when none did.
int SuccessfulBinarizer(const kxtest::LogCapture& log)
{
	// The attempt number is part of the success message, so each candidate prefix is tried in
	// turn. If one capture spans several successful calls, the lowest number is returned, so clear
	// the log or start a new capture between calls.
	for (int i = 0; i < 3; ++i)
		if (HasPrefix(log, "vrk ReadBarcodes success use binarizer:" + std::to_string(i) + " end, cost time: "))
			return i;
	return -1;
}

// Blurred QR codes that the local-average binarizer misses, found by searching over contrast, blur,
// light and noise.
cv::Mat OnlyFastWindowDecodes()
{
	// The text has to equal kFixtureText, which the tests compare with the decoded result. Module
	// size, gray levels and blur are tuned together; changing one can make the first attempt
	// succeed or all of them miss.
	cv::Mat qr = kxtest::RenderSymbol(BarcodeFormat::QRCode, "KXScanCode decode fixture", 4);
	return kxtest::Blurred(kxtest::Contrast(qr, 0, 200), 2.0);
}

// Larger modules than in the other fixture, but dark modules raised to gray 100 and a stronger
// blur, so that the first two attempts both miss and the third one reads it.
cv::Mat OnlySimpleAdaptiveDecodes()
{
	cv::Mat qr = kxtest::RenderSymbol(BarcodeFormat::QRCode, "KXScanCode decode fixture", 6);
	return kxtest::Blurred(kxtest::Contrast(qr, 100, 200), 3.0);
}

const char kFixtureText[] = "KXScanCode decode fixture";

} // namespace

TEST(ReadBarcodes, FirstBinarizerDecodesAndTheOthersAreNeverBuilt)
{
	cv::Mat qr = kxtest::RenderSymbol(BarcodeFormat::QRCode, "first attempt", 4);
	kxtest::LogCapture log;
	Results results = ReadBarcodes(kxtest::LumView(qr), DecodeHints());
	ASSERT_EQ(results.size(), 1u);
	EXPECT_EQ(results[0].text(), "first attempt");
	EXPECT_TRUE(log.contains(kDebug, "vrk ReadBarcodes begin"));
	EXPECT_EQ(SuccessfulBinarizer(log), 0);
	// The rendered QR code is square, so its column count serves as both width and height in the
	// expected message.
	const std::string size = std::to_string(qr.cols);
	EXPECT_TRUE(log.contains(kDebug, "vrk HybridBinarizerEx construct width: " + size + ", h: " + size));
	// Constructing a later binarizer leaves a message, so the absence of these texts shows that
	// the attempts are built one by one on demand, not up front.
	EXPECT_FALSE(log.containsSubstring("vrk binarizeImage1 E")) << "fast window constructed";
	EXPECT_FALSE(log.containsSubstring("vrk BinaryBitmapEx")) << "a legacy binarizer constructed";
	EXPECT_FALSE(log.containsSubstring("vrk ReadBarcodes fail"));
}

TEST(ReadBarcodes, OnlyFastWindowDecodesReportsBinarizerOne)
{
	cv::Mat img = OnlyFastWindowDecodes();
	// Checks the fixture before the driver: if the library could read this image by itself,
	// attempt 0 would succeed and the expectations below would say nothing about the fast window.
	ASSERT_TRUE(kxtest::LibraryReadBarcodes(kxtest::LumView(img), DecodeHints()).empty())
		<< "the fixture no longer defeats the library's own reading";
	kxtest::LogCapture log;
	Results results = ReadBarcodes(kxtest::LumView(img), DecodeHints());
	ASSERT_EQ(results.size(), 1u);
	EXPECT_EQ(results[0].text(), kFixtureText);
	EXPECT_EQ(SuccessfulBinarizer(log), 1);
	// Attempt 0 ran before, then one fast-window bitmap.
	const std::string size = std::to_string(img.cols);
	EXPECT_TRUE(log.contains(kDebug, "vrk HybridBinarizerEx construct width: " + size + ", h: " + size));
	// The count must be exactly one: the fast-window bitmap is built once for the whole attempt,
	// not once for the normal and once for the inverted pass.
	EXPECT_EQ(log.count(kDebug, "vrk binarizeImage1 E"), 1);
	EXPECT_TRUE(log.contains(kDebug, "vrk BinaryBitmapEx getBlackMatrix w: " + size + ", h:" + size));
}

TEST(ReadBarcodes, OnlySimpleAdaptiveDecodesReportsBinarizerTwo)
{
	cv::Mat img = OnlySimpleAdaptiveDecodes();
	ASSERT_TRUE(kxtest::LibraryReadBarcodes(kxtest::LumView(img), DecodeHints()).empty());
	kxtest::LogCapture log;
	Results results = ReadBarcodes(kxtest::LumView(img), DecodeHints());
	ASSERT_EQ(results.size(), 1u);
	EXPECT_EQ(results[0].text(), kFixtureText);
	EXPECT_EQ(SuccessfulBinarizer(log), 2);
	// Attempt 1 ran and failed before attempt 2 succeeded, so its message appears once; the third
	// binarizer must not add another.
	EXPECT_EQ(CountPrefix(log, "vrk binarizeImage1 E"), 1);
}

TEST(ReadBarcodes, NothingFoundLogsTheFailure)
{
	// A uniform gray image has no edges, so the three attempts run out and the call reaches its
	// failure message.
	cv::Mat blank(120, 160, CV_8UC1, cv::Scalar(200));
	kxtest::LogCapture log;
	EXPECT_TRUE(ReadBarcodes(kxtest::LumView(blank), DecodeHints()).empty());
	EXPECT_TRUE(HasPrefix(log, "vrk ReadBarcodes fail cost time: "));
	EXPECT_EQ(SuccessfulBinarizer(log), -1);
}

TEST(ReadBarcodes, LightOnDarkCodeIsReadInTheInvertedPass)
{
	// Success is still reported for binarizer 0: inversion is a second pass within an attempt, not
	// an attempt of its own.
	cv::Mat img =
		kxtest::Inverted(kxtest::Noisy(kxtest::RenderSymbol(BarcodeFormat::QRCode, "light on dark", 5), 8, 3));
	kxtest::LogCapture log;
	Results results = ReadBarcodes(kxtest::LumView(img), DecodeHints());
	ASSERT_EQ(results.size(), 1u);
	EXPECT_EQ(results[0].text(), "light on dark");
	EXPECT_EQ(SuccessfulBinarizer(log), 0);
}

TEST(ReadBarcodes, SameSymbolOnTwoLayersIsReportedOnce)
{
	cv::Mat img = kxtest::OnCanvas(kxtest::RenderSymbol(BarcodeFormat::QRCode, "layer test", 6), 1200, 900, 502, 300);
	// With threshold 500 and factor 3, the width of 1200 gives a second layer of 400, which is no
	// longer above 500, so there are two layers.
	LumImagePyramid pyramid(kxtest::LumView(img), 500, 3);
	ASSERT_EQ(pyramid.layers.size(), 2u);
	for (const ImageView& layer : pyramid.layers)
		ASSERT_EQ(CreateBitmap(BinarizerEnum::LocalAverage, layer)->readMultiple(DecodeHints(), 255).size(), 1u)
			<< "found on every layer";
	Results results = ReadBarcodes(kxtest::LumView(img), DecodeHints());
	ASSERT_EQ(results.size(), 1u);
	// The symbol is pasted at x = 502 and has a quiet zone of 4 modules of 6 pixels, so its corner
	// is at 502 + 24 = 526. A find on the small layer is multiplied by 3 and could give 525 or 528
	// but not 526, so this value proves which layer supplied the result.
	EXPECT_EQ(results[0].position().topLeft().x, 526) << "the full-size find comes first";
}

TEST(ReadBarcodes, FindOnADownscaledLayerIsScaledByTheIntegerQuotient)
{
	// The noise hides the code at full size, while averaging 3 x 3 cells smooths it enough for the
	// small layer, where a module is still 2 pixels wide.
	cv::Mat img = kxtest::Noisy(
		kxtest::OnCanvas(kxtest::RenderSymbol(BarcodeFormat::QRCode, "layer test", 6), 1200, 900, 502, 301), 60, 11);
	LumImagePyramid pyramid(kxtest::LumView(img), 500, 3);
	ASSERT_TRUE(CreateBitmap(BinarizerEnum::LocalAverage, pyramid.layers[0])->readMultiple(DecodeHints(), 255).empty())
		<< "the fixture must be readable on the small layer only";
	Results results = ReadBarcodes(kxtest::LumView(img), DecodeHints());
	ASSERT_EQ(results.size(), 1u);
	// The symbol's modules span 526..652 x 325..451 in the input.
	const Position& p = results[0].position();
	// Corners run clockwise from the top left, the order in which Position is indexed. The side is
	// 21 modules of 6 pixels, so 526 + 126 = 652 and 325 + 126 = 451.
	const PointI truth[] = {{526, 325}, {652, 325}, {652, 451}, {526, 451}};
	for (int i = 0; i < 4; ++i) {
		// Layer coordinates are whole numbers multiplied by 1200 / 400 = 3, so a remainder would
		// mean that another scale or the full-size layer was used. The tolerance of 6 is two
		// small-layer pixels, or one module.
		EXPECT_EQ(p[i].x % 3, 0) << i;
		EXPECT_EQ(p[i].y % 3, 0) << i;
		EXPECT_NEAR(p[i].x, truth[i].x, 6) << i;
		EXPECT_NEAR(p[i].y, truth[i].y, 6) << i;
	}
}

namespace {

// A bitmap whose readers find the same symbols in both passes.
class EchoBitmap : public ReaderBitmap
{
public:
	// The view merely satisfies the base class and sets the layer width; the pixels are never
	// read, as readMultiple returns the stored results whatever the image or polarity.
	EchoBitmap(const ImageView& view, Results results) : ReaderBitmap(view), results_(std::move(results)) {}
	Results readMultiple(const DecodeHints&, int maxSymbols) const override
	{
		maxSymbolsSeen.push_back(maxSymbols);
		return results_;
	}
	// Mutable because readMultiple is const. It records the budget handed to each pass, so its
	// length is also the number of passes made.
	mutable std::vector<int> maxSymbolsSeen;

private:
	Results results_;
};

} // namespace

TEST(ReadLayer, SameSymbolInBothPassesIsReportedOnceAndScaled)
{
	cv::Mat qr = kxtest::RenderSymbol(BarcodeFormat::QRCode, "both passes", 3);
	Results found = kxtest::LibraryReadBarcodes(kxtest::LumView(qr), DecodeHints());
	ASSERT_EQ(found.size(), 1u);
	const PointI corner = found[0].position().topLeft();

	// The layer is 400 wide and the input width passed below is 1200, which gives the scale factor
	// 1200 / 400 = 3.
	cv::Mat layer(40, 400, CV_8UC1, cv::Scalar(0));
	EchoBitmap bitmap(kxtest::LumView(layer), found);
	Results results;
	int budget = 5;
	// The first pass gets a budget of 5 and adds one symbol, leaving 4 for the inverted pass. That
	// pass returns the same symbol, which is dropped without using budget, so 4 remain and the
	// return value is true: reading may go on.
	EXPECT_TRUE(ReadLayer(bitmap, 1200, DecodeHints(), results, budget));
	ASSERT_EQ(results.size(), 1u);
	EXPECT_EQ(budget, 4);
	EXPECT_EQ(bitmap.maxSymbolsSeen, (std::vector<int>{5, 4}));
	EXPECT_TRUE(bitmap.inverted());
	EXPECT_EQ(results[0].position().topLeft().x, corner.x * 3);
	EXPECT_EQ(results[0].position().topLeft().y, corner.y * 3);

	Results single;
	// A budget of 1 is used up by the first find, so ReadLayer returns false and skips the
	// inverted pass, leaving one entry in maxSymbolsSeen.
	int one = 1;
	EchoBitmap again(kxtest::LumView(layer), found);
	EXPECT_FALSE(ReadLayer(again, 400, DecodeHints(), single, one)) << "budget spent after the first pass";
	EXPECT_EQ(again.maxSymbolsSeen.size(), 1u);
	EXPECT_EQ(single[0].position().topLeft().x, corner.x) << "same width: not scaled";
}

TEST(ReadBarcodes, SymbolBudget)
{
	cv::Mat two(260, 560, CV_8UC1, cv::Scalar(255));
	// The rectangle must match the rendered size exactly for the copy to land in the canvas: 21
	// modules plus a quiet zone of 4 on both sides is 29, times 4 pixels is 116.
	kxtest::RenderSymbol(BarcodeFormat::QRCode, "left", 4).copyTo(two(cv::Rect(10, 20, 116, 116)));
	kxtest::RenderSymbol(BarcodeFormat::QRCode, "right", 4).copyTo(two(cv::Rect(300, 20, 116, 116)));
	EXPECT_EQ(ReadBarcodes(kxtest::LumView(two), DecodeHints()).size(), 2u);

	{
		kxtest::LogCapture log;
		Results one = ReadBarcodes(kxtest::LumView(two), DecodeHints().setMaxNumberOfSymbols(1));
		EXPECT_EQ(one.size(), 1u);
		EXPECT_EQ(SuccessfulBinarizer(log), -1) << "returns at once, without the end message";
		EXPECT_FALSE(log.containsSubstring("vrk ReadBarcodes fail"));
		// The single-result call returns a Result by value even when nothing is found, so callers
		// test isValid, as the blank image below shows.
		Result r = ReadBarcode(kxtest::LumView(two), DecodeHints());
		EXPECT_TRUE(r.isValid());
	}
	{
		// Budget 0 is not unlimited: the call ends after the first read of attempt 0.
		cv::Mat blank(100, 100, CV_8UC1, cv::Scalar(128));
		kxtest::LogCapture log;
		EXPECT_TRUE(ReadBarcodes(kxtest::LumView(blank), DecodeHints().setMaxNumberOfSymbols(0)).empty());
		EXPECT_FALSE(log.containsSubstring("vrk ReadBarcodes fail"));
		EXPECT_FALSE(log.containsSubstring("vrk binarizeImage1 E"));
		EXPECT_FALSE(ReadBarcode(kxtest::LumView(blank), DecodeHints()).isValid());
	}
}

TEST(ReadBarcodes, PureImageGivesOneResultEvenWhenInvalid)
{
	// Pure mode takes the image as holding just the symbol, so it is rendered here with a quiet
	// zone of 1 and without a canvas or noise.
	cv::Mat qr = kxtest::RenderSymbol(BarcodeFormat::QRCode, "pure", 2, 1);
	kxtest::LogCapture log;
	Results results = ReadBarcodes(kxtest::LumView(qr), DecodeHints().setIsPure(true));
	ASSERT_EQ(results.size(), 1u);
	EXPECT_TRUE(results[0].isValid());
	EXPECT_EQ(results[0].text(), "pure");

	cv::Mat blank(60, 60, CV_8UC1, cv::Scalar(255));
	results = ReadBarcodes(kxtest::LumView(blank), DecodeHints().setIsPure(true));
	// In pure mode a failed read still yields one entry, so a caller must check isValid and not
	// just whether the list is empty.
	ASSERT_EQ(results.size(), 1u);
	EXPECT_FALSE(results[0].isValid());
	// The same capture covers both pure reads: neither goes on to the later binarizers nor reaches
	// the success or failure message.
	EXPECT_FALSE(log.containsSubstring("vrk binarizeImage1 E"));
	EXPECT_FALSE(log.containsSubstring("vrk ReadBarcodes success"));
	EXPECT_FALSE(log.containsSubstring("vrk ReadBarcodes fail"));
}

TEST(ReadBarcodes, InvalidInputThrows)
{
	uint8_t pixels[16] = {};
	kxtest::LogCapture log;
	try {
		// The strides are passed explicitly since the format None gives no pixel size to derive
		// them from.
		ReadBarcodes(ImageView(pixels, 4, 4, ImageFormat::None, 4, 1), DecodeHints());
		FAIL() << "no exception";
	} catch (const std::invalid_argument& e) {
		EXPECT_STREQ(e.what(), "Invalid image format");
	}
	EXPECT_TRUE(log.contains(kDebug, "vrk ReadBarcodes begin"));
	// A single message means the format is rejected after the begin message but before attempt 0
	// builds its binarizer, which would log its size.
	EXPECT_EQ(log.messages().size(), 1u) << "nothing after the begin message";

	try {
		ReadBarcodes(ImageView(pixels, 4, 4, ImageFormat::Lum), DecodeHints().setDownscaleFactor(1));
		FAIL() << "no exception";
	} catch (const std::invalid_argument& e) {
		EXPECT_STREQ(e.what(), "Invalid DecodeHints::downscaleFactor");
	}
	// A view of zero size is accepted input and must not be treated like a bad format.
	EXPECT_NO_THROW(ReadBarcodes(ImageView(pixels, 0, 0, ImageFormat::Lum), DecodeHints()));
}

TEST(ReadBarcodes, ThreeChannelView)
{
	cv::Mat qr = kxtest::RenderSymbol(BarcodeFormat::QRCode, "colour", 4);
	cv::Mat bgr;
	cv::cvtColor(qr, bgr, cv::COLOR_GRAY2BGR);
	// With the weights tested in SetupLumImageView, this colour becomes (306 * 255 + 601 * 40 +
	// 117 * 255 + 512) >> 10 = 129, against 0 for the dark modules. The code is therefore readable
	// if the channels are weighted, but hard to tell apart from the green byte.
	bgr.setTo(cv::Scalar(255, 40, 255), qr == 255); // a light colour whose green byte alone is dark
	ImageView view(bgr.data, bgr.cols, bgr.rows, ImageFormat::BGR);
	Results results = ReadBarcodes(view, DecodeHints());
	ASSERT_EQ(results.size(), 1u);
	EXPECT_EQ(results[0].text(), "colour");

	// The legacy binarizers read the first width x height bytes of the buffer as gray.
	auto bitmap = CreateBitmap(BinarizerEnum::SimpleAdaptive, view);
	auto* ex = dynamic_cast<BinaryBitmapEx*>(bitmap.get());
	ASSERT_NE(ex, nullptr);
	ArrayRef<char> gray = ex->getLuminanceSource()->getMatrix();
	// The matrix has one byte per pixel, so it covers just the first third of the three-channel
	// buffer.
	ASSERT_EQ(gray.size(), bgr.cols * bgr.rows);
	EXPECT_EQ(memcmp(gray.data(), bgr.data, gray.size()), 0);
}

TEST(ReadBarcodes, FormatsOfTheWriter)
{
	struct Case
	{
		BarcodeFormat format;
		const char* text;
	};
	// The EAN-13 text includes its check digit: the weighted sum of the first twelve digits is 89,
	// so the last is 1. The reader returns all 13 digits, so the text compares equal to the input.
	const Case cases[] = {{BarcodeFormat::QRCode, "QR 1234"},
	                      {BarcodeFormat::DataMatrix, "DM 1234"},
	                      {BarcodeFormat::Aztec, "AZ 1234"},
	                      {BarcodeFormat::PDF417, "PDF 1234"},
	                      {BarcodeFormat::EAN13, "4006381333931"}};
	for (const Case& c : cases) {
		cv::Mat img = kxtest::Noisy(kxtest::RenderSymbol(c.format, c.text, 4), 6, 2);
		Results results = ReadBarcodes(kxtest::LumView(img), DecodeHints());
		ASSERT_EQ(results.size(), 1u) << ToString(c.format);
		EXPECT_EQ(results[0].format(), c.format);
		EXPECT_EQ(results[0].text(), c.text);
		// None of the cases is a MaxiCode, so restricting the formats must suppress a symbol that
		// was read a moment before.
		Results restricted = ReadBarcodes(kxtest::LumView(img), DecodeHints().setFormats(BarcodeFormat::MaxiCode));
		EXPECT_TRUE(restricted.empty()) << ToString(c.format);
	}
}

TEST(ReadBarcodes, LinearCodesOnlyFromTheFirstAttempt)
{
	// An EAN-13 symbol the local average misses (uneven light) stays unread: the later attempts see no linear codes.
	cv::Mat ean = kxtest::RenderSymbol(BarcodeFormat::EAN13, "4006381333931", 3);
	kxtest::LogCapture log;
	Results results = ReadBarcodes(kxtest::LumView(ean), DecodeHints());
	ASSERT_EQ(results.size(), 1u);
	EXPECT_EQ(SuccessfulBinarizer(log), 0);

	cv::Mat blurred = kxtest::Blurred(ean, 6);
	// Drops the success message of the sharp read; otherwise SuccessfulBinarizer would still
	// return 0 for it after the second call.
	log.clear();
	results = ReadBarcodes(kxtest::LumView(blurred), DecodeHints().setFormats(BarcodeFormat::EAN13));
	// Both outcomes are accepted, as the blur may or may not defeat attempt 0. What must not
	// happen is a success by attempt 1 or 2.
	if (results.empty())
		EXPECT_TRUE(HasPrefix(log, "vrk ReadBarcodes fail"));
	else
		EXPECT_EQ(SuccessfulBinarizer(log), 0);
}

TEST(ReadBarcodes, DecodesEverySymbolTheLibraryDecodes)
{
	// A sweep of degradations: wherever the library's own reading finds the text, so does the driver.
	int libraryCount = 0, driverCount = 0;
	const std::string text = "KXScanCode sweep";
	for (int module : {2, 3, 5, 8})
		for (double blur : {0.0, 1.2})
			for (double dark : {1.0, 0.3})
				for (int black : {0, 90})
					for (double noise : {0.0, 20.0}) {
						cv::Mat m =
							kxtest::Contrast(kxtest::RenderSymbol(BarcodeFormat::QRCode, text, module), black, 210);
						// The blur grows with the module size, 1.2 for modules of 2 pixels and 4.8
						// for 8, so that large symbols are degraded in proportion and don't become
						// trivially easy.
						if (blur > 0)
							m = kxtest::Blurred(m, blur * module / 2);
						m = kxtest::UnevenLight(m, dark);
						if (noise > 0)
							m = kxtest::Noisy(m, noise, module);
						Results lib = kxtest::LibraryReadBarcodes(kxtest::LumView(m), DecodeHints());
						Results ours = ReadBarcodes(kxtest::LumView(m), DecodeHints());
						bool libFound = !lib.empty() && lib[0].text() == text;
						bool ourFound = !ours.empty() && ours[0].text() == text;
						libraryCount += libFound;
						driverCount += ourFound;
						// The check runs one way: the driver may read more than the library, but a
						// case the library reads and the driver misses is a regression.
						if (libFound) {
							EXPECT_TRUE(ourFound) << "module " << module << " blur " << blur << " dark " << dark
												  << " black " << black << " noise " << noise;
						}
					}
	// Strictly greater, so at least one of the 4 * 2 * 2 * 2 * 2 = 64 cases must be read thanks to
	// the later attempts.
	EXPECT_GT(driverCount, libraryCount) << "the added binarizers read more";
	std::cout << "library " << libraryCount << ", driver " << driverCount << " of 64\n";
}

TEST(LumImagePyramid, Layers)
{
	struct Case
	{
		int width, height, threshold, factor;
		std::vector<std::pair<int, int>> sizes;
	};
	// Division goes on while the width in these cases is above the threshold: 500 stays whole, 501
	// is divided. Sizes are truncated, so 20 / 3 gives 6 rows. With threshold 300 and factor 2,
	// 2000 passes through 1000 and 500 and stops at 250. A threshold of 0 turns downscaling off.
	const Case cases[] = {
		{500, 400, 500, 3, {{500, 400}}},
		{501, 20, 500, 3, {{501, 20}, {167, 6}}},
		{1200, 900, 500, 3, {{1200, 900}, {400, 300}}},
		{1200, 900, 0, 3, {{1200, 900}}},
		{2000, 1000, 300, 2, {{2000, 1000}, {1000, 500}, {500, 250}, {250, 125}}},
		{3000, 2, 500, 3, {{3000, 2}}}, // no layer of zero rows
	};
	for (const Case& c : cases) {
		cv::Mat img(c.height, c.width, CV_8UC1, cv::Scalar(9));
		LumImagePyramid pyramid(kxtest::LumView(img), c.threshold, c.factor);
		ASSERT_EQ(pyramid.layers.size(), c.sizes.size()) << c.width << "x" << c.height;
		for (size_t i = 0; i < c.sizes.size(); ++i) {
			EXPECT_EQ(pyramid.layers[i].width(), c.sizes[i].first);
			EXPECT_EQ(pyramid.layers[i].height(), c.sizes[i].second);
		}
		// Layer 0 points at the caller's pixels and is no copy, so the image must outlive the
		// pyramid.
		EXPECT_EQ(pyramid.layers[0].data(0, 0), img.data) << "layer 0 is the input";
	}
	uint8_t px[1] = {};
	// The factor is checked even though a 1 x 1 view would need no division.
	EXPECT_THROW(LumImagePyramid(ImageView(px, 1, 1, ImageFormat::Lum), 500, 1), std::invalid_argument);
}

TEST(LumImagePyramid, BoxAverageRoundsHalfUp)
{
	// Cells of 3 x 3 summing to 36 (4), 40 (44/9 = 4), 41 (45/9 = 5), 255 x 9 (255).
	cv::Mat img(3, 12, CV_8UC1, cv::Scalar(4));
	img(cv::Rect(3, 0, 3, 3)).setTo(4);
	img.at<uint8_t>(0, 3) = 8;
	img(cv::Rect(6, 0, 3, 3)).setTo(4);
	img.at<uint8_t>(0, 6) = 9;
	img(cv::Rect(9, 0, 3, 3)).setTo(255);
	// The second layer is 4 wide, still above the threshold of 3, but its single row would shrink
	// to 1 / 3 = 0, which ends the division.
	LumImagePyramid pyramid(kxtest::LumView(img), 3, 3);
	ASSERT_EQ(pyramid.layers.size(), 2u) << "4 x 1 is not divided again";
	const ImageView& layer = pyramid.layers[1];
	ASSERT_EQ(layer.width(), 4);
	EXPECT_EQ(*layer.data(0, 0), 4);
	EXPECT_EQ(*layer.data(1, 0), 4);
	EXPECT_EQ(*layer.data(2, 0), 5);
	EXPECT_EQ(*layer.data(3, 0), 255);

	// A colour view is averaged over the first byte of its pixels.
	uint8_t bgr[3 * 3 * 3];
	// The first byte of each pixel is 30 and the other two are 200. Averaging all the bytes would
	// give about 143, so a result of 30 shows that just the first channel is sampled.
	for (int i = 0; i < 27; ++i)
		bgr[i] = i % 3 == 0 ? 30 : 200;
	LumImagePyramid colour(ImageView(bgr, 3, 3, ImageFormat::BGR), 2, 3);
	ASSERT_EQ(colour.layers.size(), 2u);
	EXPECT_EQ(*colour.layers[1].data(0, 0), 30);
}

TEST(SetupLumImageView, Conversions)
{
	const DecodeHints local;
	// The hint's binarizer field carries the driver's own enum value through a cast, and
	// SetupLumImageView uses it to decide whether to convert.
	const DecodeHints fastWindow = DecodeHints().setBinarizer(static_cast<HintsBinarizer>(BinarizerEnum::FastWindow));
	uint8_t bgrx[2 * 4] = {30, 200, 10, 99, 0, 0, 255, 99};
	// Storage for converted pixels. The returned view may point into it, so it has to outlive v,
	// and a later conversion may overwrite what an earlier view showed.
	LumImage lum;
	ImageView v = SetupLumImageView(ImageView(bgrx, 2, 1, ImageFormat::BGRX), lum, local);
	ASSERT_EQ(v.format(), ImageFormat::Lum);
	// The weights add up to 1024 and 512 rounds to nearest: (3060 + 120200 + 3510 + 512) >> 10 =
	// 124. The fourth byte, 99, has no part in it.
	EXPECT_EQ(*v.data(0, 0), (306 * 10 + 601 * 200 + 117 * 30 + 512) >> 10);
	EXPECT_EQ(*v.data(1, 0), (306 * 255 + 512) >> 10);

	// Gray samples two bytes apart are packed into a dense copy, so the third pixel is 33 and not
	// the filler between samples.
	uint8_t strided[6] = {11, 0, 22, 0, 33, 0};
	v = SetupLumImageView(ImageView(strided, 3, 1, ImageFormat::Lum, 6, 2), lum, local);
	EXPECT_EQ(v.pixStride(), 1);
	EXPECT_EQ(*v.data(2, 0), 33);

	uint8_t padded[2 * 8] = {};
	v = SetupLumImageView(ImageView(padded, 5, 2, ImageFormat::Lum, 8), lum, local);
	EXPECT_EQ(v.data(0, 0), padded) << "dense-pixel gray is used as it is, whatever its row stride";
	EXPECT_EQ(v.rowStride(), 8);

	v = SetupLumImageView(ImageView(bgrx, 2, 1, ImageFormat::BGRX), lum, fastWindow);
	EXPECT_EQ(v.data(0, 0), bgrx) << "the later attempts get the view unchanged";
	EXPECT_EQ(v.format(), ImageFormat::BGRX);

	// The format is checked before the pass-through, so a view without a format is rejected for
	// the later attempts too.
	EXPECT_THROW(SetupLumImageView(ImageView(bgrx, 2, 1, ImageFormat::None), lum, fastWindow), std::invalid_argument);
}

TEST(CreateBitmap, EveryValue)
{
	cv::Mat img(50, 60, CV_8UC1, cv::Scalar(100));
	const ImageView view = kxtest::LumView(img);
	// CreateBitmap returns an owning pointer to the base class, so the cast shows which class was
	// built. The temporary lives until the end of the statement, long enough for the comparison.
	EXPECT_NE(dynamic_cast<HybridBinarizerZx*>(CreateBitmap(BinarizerEnum::LocalAverage, view).get()), nullptr);
	for (auto b : {BinarizerEnum::FastWindow, BinarizerEnum::SimpleAdaptive, BinarizerEnum::AdaptiveThresholdMean})
		EXPECT_NE(dynamic_cast<BinaryBitmapEx*>(CreateBitmap(b, view).get()), nullptr) << int(b);
	const std::pair<BinarizerEnum, HintsBinarizer> library[] = {
		{BinarizerEnum::GlobalHistogram, HintsBinarizer::GlobalHistogram},
		{BinarizerEnum::FixedThreshold, HintsBinarizer::FixedThreshold},
		{BinarizerEnum::BoolCast, HintsBinarizer::BoolCast}};
	for (auto [value, binarizer] : library) {
		auto bitmap = CreateBitmap(value, view);
		auto* lib = dynamic_cast<LibraryBinarizerBitmap*>(bitmap.get());
		ASSERT_NE(lib, nullptr);
		EXPECT_EQ(lib->binarizer(), binarizer);
		EXPECT_EQ(bitmap->width(), 60);
	}
	// Unknown values give a null pointer instead of an exception, so a caller that passes an
	// unchecked value must test the result.
	for (int value : {7, 8, 128, 255})
		EXPECT_EQ(CreateBitmap(static_cast<BinarizerEnum>(value), view), nullptr) << value;
}

TEST(CreateBitmap, LibraryThresholdBitmapsReadBothPolarities)
{
	// Gray levels on both sides of 127 and of 0: the inverted pass is the exact flip of each threshold.
	cv::Mat qr = kxtest::RenderSymbol(BarcodeFormat::QRCode, "threshold", 3);
	// Levels 100 and 160 lie on either side of the fixed threshold of 127, while the 0 and 40
	// below are separated just by being zero or not.
	cv::Mat fixedImage = kxtest::Contrast(qr, 100, 160);
	cv::Mat boolImage = kxtest::Contrast(qr, 0, 40);
	struct Case
	{
		BinarizerEnum value;
		// A cv::Mat shares its pixels by reference count, so this copy keeps the temporary
		// inverted images alive while the bitmap's view points at them.
		cv::Mat image;
	};
	const Case cases[] = {{BinarizerEnum::FixedThreshold, fixedImage},
	                      {BinarizerEnum::FixedThreshold, kxtest::Inverted(fixedImage)},
	                      {BinarizerEnum::BoolCast, boolImage},
	                      {BinarizerEnum::GlobalHistogram, kxtest::Inverted(qr)}};
	for (const Case& c : cases) {
		auto bitmap = CreateBitmap(c.value, kxtest::LumView(c.image));
		size_t normal = bitmap->readMultiple(DecodeHints(), 255).size();
		// Flips the polarity of the same bitmap, so the normal read has to come first. A symbol is
		// dark on light or light on dark, never both, so exactly one of the two reads finds it and
		// the sum is 1.
		bitmap->invert();
		size_t inverted = bitmap->readMultiple(DecodeHints(), 255).size();
		EXPECT_EQ(normal + inverted, 1u) << int(c.value);
	}
}
