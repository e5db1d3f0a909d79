// SPDX-License-Identifier: Apache-2.0
// The same-symbol test of the decode layers against the installed library's Result::operator==,
// on results of real reads of rendered symbols and of the library's linear constructor, moved over
// a grid and at random.
#include "decode/guard/LibraryHooks.h"
#include "decode/SameSymbol.h"

#include "LibraryReference.h"
#include "support/Symbols.h"

#include <ZXing/Quadrilateral.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace ZXing;

namespace {

Result ReadOne(BarcodeFormat format, const std::string& text)
{
	const cv::Mat image = kxtest::RenderSymbol(format, text, 3);
	DecodeHints hints;
	hints.setFormats(format).setTryHarder(true).setMinLineCount(2);
	Results found = kxtest::LibraryReadBarcodes(kxtest::LumView(image), hints);
	return found.empty() ? Result() : found.front();
}

// A result of the library's linear constructor, read on the given number of lines.
Result OnLines(const std::string& text, BarcodeFormat format, int lines)
{
	Result r(text, 0, 0, 1, format, {});
	while (r.lineCount() < lines)
		r.incrementLineCount();
	return r;
}

// Where the library answers without failing its assertion.
bool LibraryAnswers(const Result& kept)
{
	return BarcodeFormats(BarcodeFormat::MatrixCodes).testFlag(kept.format()) || kept.lineCount() == 1;
}

Position Moved(const Position& p, PointI by)
{
	return {p[0] + by, p[1] + by, p[2] + by, p[3] + by};
}

Position RandomQuad(std::mt19937& rng, int range)
{
	std::uniform_int_distribution<int> c(-range, range);
	return {PointI{c(rng), c(rng)}, PointI{c(rng), c(rng)}, PointI{c(rng), c(rng)}, PointI{c(rng), c(rng)}};
}

class SameSymbolTest : public testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		const std::pair<BarcodeFormat, const char*> symbols[] = {
			{BarcodeFormat::QRCode, "same"},   {BarcodeFormat::QRCode, "other"}, {BarcodeFormat::DataMatrix, "same"},
			{BarcodeFormat::Aztec, "same"},    {BarcodeFormat::PDF417, "same"},  {BarcodeFormat::Code128, "same"},
			{BarcodeFormat::Code128, "other"}, {BarcodeFormat::Code39, "SAME"},  {BarcodeFormat::EAN13, "123456789012"},
			{BarcodeFormat::ITF, "12345678"},
		};
		for (const auto& [format, text] : symbols) {
			Result r = ReadOne(format, text);
			ASSERT_TRUE(r.isValid()) << ToString(format) << " " << text;
			results().push_back(r);
		}
		for (int lines : {0, 1, 2, 5})
			for (const char* text : {"same", "other"})
				for (BarcodeFormat f : {BarcodeFormat::Code128, BarcodeFormat::QRCode, BarcodeFormat::EAN8})
					results().push_back(OnLines(text, f, lines));
	}

	static std::vector<Result>& results()
	{
		static std::vector<Result> all;
		return all;
	}

	// Ours against the library's for every pair placed as place(kept, found, i) says; counts the
	// answers the library gave.
	template <typename Place>
	void compare(Place&& place, int placements, int& same, int& different)
	{
		for (const Result& keptAsRead : results())
			for (const Result& foundAsRead : results())
				for (int i = 0; i < placements; ++i) {
					Result kept = keptAsRead, found = foundAsRead;
					place(kept, found, i);
					if (!LibraryAnswers(kept))
						continue;
					const bool library = kept == found;
					ASSERT_EQ(SameSymbol(kept, found), library)
						<< ToString(kept.format()) << " " << kept.text() << " (" << kept.lineCount() << " lines) vs "
						<< ToString(found.format()) << " " << found.text() << ", placement " << i;
					(library ? same : different)++;
				}
	}
};

TEST_F(SameSymbolTest, MatchesTheLibraryOnAGrid)
{
	int same = 0, different = 0;
	compare(
		[](Result& kept, Result& found, int i) {
			if (!BarcodeFormats(BarcodeFormat::MatrixCodes).testFlag(kept.format()))
				kept.setPosition(Line(40, 100, 100 + 2 * (i % 7) * 9)); // lengths around the moves
			const PointI by{(i % 13 - 6) * 9, (i / 13 - 6) * 9};
			found.setPosition(Moved(kept.position(), by));
		},
		13 * 13, same, different);
	EXPECT_GT(same, 1000);
	EXPECT_GT(different, 1000);
}

TEST_F(SameSymbolTest, MatchesTheLibraryAtRandom)
{
	std::mt19937 rng(30);
	int same = 0, different = 0;
	compare(
		[&](Result& kept, Result& found, int i) {
			const int range = i % 2 ? 60 : 7; // small ranges for the rounding of the halves and centres
			kept.setPosition(RandomQuad(rng, range));
			found.setPosition(RandomQuad(rng, range));
		},
		40, same, different);
	EXPECT_GT(same, 200);
	EXPECT_GT(different, 1000);
}

// Where the library fails its assertion (a linear result read on other than one line), the line
// rule is applied as the library applies it to a result read on one line.
TEST_F(SameSymbolTest, AnyLineCountGetsTheOneLineRule)
{
	std::mt19937 rng(31);
	int checked = 0;
	for (const Result& keptAsRead : results()) {
		if (LibraryAnswers(keptAsRead) || !keptAsRead.isValid())
			continue;
		Result oneLine = OnLines(keptAsRead.text(), keptAsRead.format(), 1);
		for (const Result& foundAsRead : results())
			for (int i = 0; i < 20; ++i) {
				Result kept = keptAsRead, found = foundAsRead;
				kept.setPosition(RandomQuad(rng, 30));
				found.setPosition(RandomQuad(rng, 30));
				oneLine.setPosition(kept.position());
				EXPECT_EQ(SameSymbol(kept, found), oneLine == found);
				++checked;
			}
	}
	EXPECT_GT(checked, 1000);
}

TEST_F(SameSymbolTest, TheLibraryFailsItsAssertionThere)
{
	if (InstallLibraryHooks() == LibraryHooks::NoAssertions)
		GTEST_SKIP() << "the installed zxing-cpp was built without assertions";
	Result lines0 = OnLines("same", BarcodeFormat::Code128, 0);
	Result lines2 = OnLines("same", BarcodeFormat::Code128, 2);
	lines0.setPosition(Line(10, 0, 100));
	lines2.setPosition(Line(12, 5, 100));
	EXPECT_DEATH((void)(lines0 == lines0), "");
	EXPECT_DEATH((void)(lines2 == lines0), "");
	EXPECT_TRUE(SameSymbol(lines2, lines0));
}

} // namespace
