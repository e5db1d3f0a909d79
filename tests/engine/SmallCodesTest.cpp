// SPDX-License-Identifier: Apache-2.0
// ProcessExtended with the small-codes option: codes too small for the detector's view of the whole
// frame are found in tiles and inside a box over a sheet of them, read, and placed in frame pixels.
#include "support/EngineFixture.h"

#include "support/Symbols.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <set>
#include <string>

using namespace kxtest;

namespace {

constexpr uint32_t kEvery = KX_SCAN_ALL | KX_SCAN_EVERY_CODE;
constexpr int kInputW = 640, kInputH = 480;

struct Placed
{
	std::string text;
	cv::Rect symbol; // without the quiet zone
};

// A stand-in detector that sees as a real one does at its input's scale: a code at least minSide
// input pixels a side gets a box, a smaller one is lost; codes packed closer than groupGap input
// pixels also get one box over all of them. Black padding is no code.
void SeeCodesOfAtLeast(int minSide, int groupGap)
{
	adapter::SetOutputFunction("codeDetect", [=](const std::vector<uint8_t>& in, int output,
	                                             std::vector<uint8_t>& bytes) {
		if (in.size() != size_t(kInputW * kInputH) || output < 0 || output > 2)
			return;
		// On the calling thread: OpenCV's pool is not instrumented for ThreadSanitizer.
		const int threads = cv::getNumThreads();
		cv::setNumThreads(1);
		const cv::Mat input(kInputH, kInputW, CV_8UC1, const_cast<uint8_t*>(in.data()));
		const cv::Mat dark = (input < 170) & (input > 0);
		const auto blobs = [&](int gap) {
			cv::Mat joined, labels, stats, centres;
			cv::morphologyEx(dark, joined, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {gap, gap}));
			std::vector<cv::Rect> found;
			for (int i = 1, n = cv::connectedComponentsWithStats(joined, labels, stats, centres); i < n; ++i)
				found.emplace_back(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
				                   stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
			return found;
		};
		std::vector<cv::Rect> boxes, codes = blobs(5);
		for (const cv::Rect& c : codes)
			if (std::min(c.width, c.height) >= minSide)
				boxes.push_back(c);
		for (const cv::Rect& g : blobs(groupGap)) {
			const auto inside =
				std::count_if(codes.begin(), codes.end(), [&](const cv::Rect& c) { return (c & g) == c; });
			if (inside >= 2)
				boxes.push_back(g);
		}
		cv::setNumThreads(threads);
		const auto heads = DetectorBytes(boxes, cv::Size(kInputW, kInputH));
		std::copy_n(heads[size_t(output)].begin(), std::min(bytes.size(), heads[size_t(output)].size()), bytes.begin());
	});
}

// QR codes with dark modules of 30 (black is the detector's padding) on a light background.
cv::Mat FrameOf(cv::Size size, const std::vector<Placed>& codes)
{
	cv::Mat frame(size, CV_8UC1, cv::Scalar(200));
	for (const Placed& p : codes) {
		cv::Mat symbol = RenderSymbol(ZXing::BarcodeFormat::QRCode, p.text, 4, 0);
		cv::resize(symbol, symbol, p.symbol.size(), 0, 0, cv::INTER_AREA);
		cv::max(symbol, 30, symbol);
		const cv::Rect quiet(p.symbol.x - p.symbol.width / 5, p.symbol.y - p.symbol.height / 5, p.symbol.width * 7 / 5,
		                     p.symbol.height * 7 / 5);
		frame(quiet).setTo(255);
		symbol.copyTo(frame(p.symbol));
	}
	return frame;
}

// A grid of codes side apart, starting at origin.
std::vector<Placed> Grid(int cols, int rows, cv::Point origin, int side, int pitch)
{
	std::vector<Placed> codes;
	for (int r = 0; r < rows; ++r)
		for (int c = 0; c < cols; ++c)
			codes.push_back({"code " + std::to_string(r) + "," + std::to_string(c),
			                 {origin.x + c * pitch, origin.y + r * pitch, side, side}});
	return codes;
}

struct Scanned
{
	int32_t ret = -1;
	CodeInfoResult result{};
	KXScanReport report = Report();
	KXFrameCode codes[64];
	std::string text = std::string(4096, '\0');
};

class SmallCodes : public Engine
{
protected:
	void ScanWith(const cv::Mat& frame, KXScanOptions options, Scanned& s)
	{
		options.codes = s.codes;
		options.codeCapacity = 64;
		options.codeText = &s.text[0];
		options.codeTextCapacity = int32_t(s.text.size());
		s.ret =
			ProcessExtended(handle, frame.data, frame.cols, frame.rows, 1, 1, &s.result, nullptr, &options, &s.report);
	}

	// Budgets no machine spends, so that what a test reads never depends on its speed.
	static KXScanOptions Options(uint32_t flags)
	{
		KXScanOptions o{};
		o.size = sizeof o;
		o.flags = flags;
		o.retryBudgetMs = 1 << 30;
		o.smallCodesBudgetMs = 1 << 30;
		return o;
	}
};

// Each code read once, its text and corners those placed (the decoder's first corner anywhere).
void ExpectRead(const Scanned& s, const std::vector<Placed>& placed)
{
	ASSERT_EQ(s.report.codeCount, int32_t(placed.size()));
	std::set<std::string> seen;
	for (int i = 0; i < s.report.codesWritten; ++i) {
		const KXFrameCode& c = s.codes[i];
		const std::string text = s.text.substr(size_t(c.textOffset), size_t(c.textLength));
		const auto p = std::find_if(placed.begin(), placed.end(), [&](const Placed& q) { return q.text == text; });
		ASSERT_NE(p, placed.end()) << text;
		EXPECT_TRUE(seen.insert(text).second) << text;
		cv::Point2f centre;
		for (int k = 0; k < 4; ++k)
			centre += cv::Point2f(c.corners[2 * k], c.corners[2 * k + 1]) * 0.25f;
		const cv::Point2f truth(p->symbol.x + p->symbol.width / 2.0f, p->symbol.y + p->symbol.height / 2.0f);
		EXPECT_LT(cv::norm(centre - truth), 4.0) << text;
		const float side = std::hypot(c.corners[2] - c.corners[0], c.corners[3] - c.corners[1]);
		EXPECT_NEAR(side, p->symbol.width, 6.0) << text;
	}
}

} // namespace

// A photo's small codes, lost at the whole frame's scale, are read in the tiles, turned ones too.
TEST_F(SmallCodes, TilesReadWhatTheWholeFrameMisses)
{
	ASSERT_EQ(initResult, 0);
	SeeCodesOfAtLeast(36, 3);
	const struct
	{
		const char* name;
		cv::Size frame;
	} cases[] = {{"landscape", {1920, 1440}}, {"portrait", {1440, 1920}}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const std::vector<Placed> placed = Grid(4, 3, {200, 300}, 100, 260);
		const cv::Mat frame = FrameOf(c.frame, placed);

		Scanned without;
		ScanWith(frame, Options(kEvery), without);
		EXPECT_EQ(without.ret, -1);
		EXPECT_EQ(without.report.codeCount, 0);
		EXPECT_EQ(without.report.detectorPasses, 1);

		Scanned with;
		ScanWith(frame, Options(kEvery | KX_SCAN_SMALL_CODES), with);
		EXPECT_EQ(with.ret, 0);
		EXPECT_EQ(with.result.codeFound, 1);
		EXPECT_GE(with.report.detectorPasses, 5); // the whole frame, four tiles, finer ones near the codes
		EXPECT_EQ(with.report.regionCount, 12);
		ExpectRead(with, placed);
		EXPECT_GT(with.report.textLength, 0) << "region 0 is one of them";
	}
}

// One box over a sheet of codes, two of them large enough to be seen: a pass inside the box finds
// the others. The frame is no larger than twice the detector's input, so there are no tiles.
TEST_F(SmallCodes, APassInsideABoxThatHoldsSeveral)
{
	ASSERT_EQ(initResult, 0);
	SeeCodesOfAtLeast(36, 21);
	std::vector<Placed> placed = Grid(3, 2, {420, 200}, 56, 84);
	placed.push_back({"large left", {420, 372, 100, 100}});
	placed.push_back({"large right", {560, 372, 100, 100}});
	const cv::Mat frame = FrameOf({1280, 720}, placed);

	Scanned without;
	ScanWith(frame, Options(kEvery), without);
	EXPECT_LE(without.report.codeCount, 2);

	Scanned with;
	ScanWith(frame, Options(kEvery | KX_SCAN_SMALL_CODES), with);
	EXPECT_EQ(with.ret, 0);
	EXPECT_EQ(with.report.detectorPasses, 2);
	ExpectRead(with, placed);
}

// The budget bounds the extra passes: none when it is negative. A record of the third version has
// the default budget (the first tile, which holds every code here, starts at once), and its report
// does not receive the passes.
TEST_F(SmallCodes, TheBudgetBoundsThePasses)
{
	ASSERT_EQ(initResult, 0);
	SeeCodesOfAtLeast(36, 3);
	const cv::Mat frame = FrameOf({1440, 1920}, Grid(2, 2, {300, 400}, 100, 300));

	KXScanOptions none = Options(kEvery | KX_SCAN_SMALL_CODES);
	none.smallCodesBudgetMs = -1;
	Scanned bounded;
	ScanWith(frame, none, bounded);
	EXPECT_EQ(bounded.report.detectorPasses, 1);
	EXPECT_EQ(bounded.report.codeCount, 0);

	KXScanOptions third = Options(kEvery | KX_SCAN_SMALL_CODES);
	third.size = KX_SCAN_OPTIONS_V4_SIZE;
	third.smallCodesBudgetMs = -1; // beyond the record's size: not read
	Scanned old;
	old.report.size = KX_SCAN_REPORT_V5_SIZE;
	old.report.detectorPasses = -7;
	ScanWith(frame, third, old);
	EXPECT_EQ(old.report.codeCount, 4);
	Scanned passes;
	third.size = sizeof third;
	third.smallCodesBudgetMs = 0; // the default
	ScanWith(frame, third, passes);
	EXPECT_GE(passes.report.detectorPasses, 2);
	EXPECT_EQ(old.report.detectorPasses, -7);
}

// A cancelled frame stays abandoned, whichever pass the cancel reaches.
TEST_F(SmallCodes, ACancelledFrameIsAbandoned)
{
	ASSERT_EQ(initResult, 0);
	SeeCodesOfAtLeast(36, 3);
	const cv::Mat frame = FrameOf({1440, 1920}, Grid(2, 2, {300, 400}, 100, 300));
	int runs = 0;
	const auto detector = [&runs](const std::vector<uint8_t>&, int output, std::vector<uint8_t>&) {
		if (output == 0 && ++runs == 3)
			g_cancelRun.store(true);
	};
	adapter::SetOutputFunction("codeDetect", detector);
	Scanned s;
	s.result.codeFound = 9;
	ScanWith(frame, Options(kEvery | KX_SCAN_SMALL_CODES), s);
	g_cancelRun.store(false);
	EXPECT_EQ(s.ret, -1);
	EXPECT_EQ(s.result.codeFound, 0);
	EXPECT_EQ(runs, 3);
}

// A frame the detector sees finely enough, turned its best way round, gets no tiles: a camera's
// 1280 x 720 frame and the same held upright.
TEST_F(SmallCodes, NoTilesWhereTheWholeFrameIsSeenFinely)
{
	ASSERT_EQ(initResult, 0);
	SeeCodesOfAtLeast(36, 3);
	for (const cv::Size size : {cv::Size(1280, 720), cv::Size(720, 1280), cv::Size(1280, 960)}) {
		SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
		Scanned s;
		ScanWith(FrameOf(size, Grid(2, 2, {100, 100}, 60, 200)), Options(kEvery | KX_SCAN_SMALL_CODES), s);
		EXPECT_EQ(s.report.detectorPasses, 1);
	}
}
