// SPDX-License-Identifier: Apache-2.0
// The stream option: a stream's frames first look where its codes were, without the detector; the
// whole scan runs when that reads nothing, every few frames, and after a cut; repeats are marked;
// the state follows the stream's id and size and goes with the last DeInit.
#include "support/EngineFixture.h"

#include "decode/RegionDecode.h"
#include "engine/extended/ScanHints.h"
#include "engine/stream/FrameStack.h"
#include "engine/stream/MotionBlur.h"
#include "support/Symbols.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>

using namespace kxtest;

namespace {

const cv::Size k720p(1280, 720);

cv::Mat FrameWithCode(const std::string& text, cv::Rect where, cv::Size size = k720p)
{
	cv::Mat frame(size, CV_8UC1, cv::Scalar(200));
	if (!text.empty()) {
		cv::Mat symbol = RenderSymbol(ZXing::BarcodeFormat::QRCode, text, 4, 0);
		cv::resize(symbol, symbol, where.size(), 0, 0, cv::INTER_NEAREST);
		symbol.copyTo(frame(where));
	}
	return frame;
}

struct Frame
{
	int32_t ret = -1;
	std::string text;
	KXScanReport report{};
	float zoom = 0;
};

class Stream : public Engine
{
protected:
	Frame Next(const cv::Mat& frame, uint32_t id, uint32_t extraFlags = 0, int32_t redetect = 0,
	           PointLocationInfo* location = nullptr)
	{
		std::string text(200, '#');
		KXScanOptions o{};
		o.size = sizeof o;
		o.flags = KX_SCAN_ALL | KX_SCAN_STREAM | extraFlags;
		o.text = &text[0];
		o.textCapacity = 200;
		o.streamId = id;
		o.redetectFrames = redetect;
		Frame f;
		f.report.size = sizeof f.report;
		CodeInfoResult result{};
		f.ret = ProcessExtended(handle, frame.data, frame.cols, frame.rows, 1, 1, &result, location, &o, &f.report);
		f.zoom = result.zoomRatio;
		if (f.report.textWritten)
			f.text = text.substr(0, size_t(f.report.textLength));
		return f;
	}
};

const cv::Rect kAt(560, 280, 168, 168);

} // namespace

// A code that stays: read by the detector once, then where it was without it (the detector's output
// says nothing from then on), a repeat from the second frame; the detector runs again every
// redetectFrames frames, and with nothing to find there the stream loses the code.
TEST_F(Stream, StaysIsTrackedUntilTheDetectorRunsAgain)
{
	ASSERT_EQ(initResult, 0);
	const cv::Mat frame = FrameWithCode("stays", kAt);
	ScriptDetection(DetectorBytes(kAt, k720p));
	Frame f = Next(frame, 1, 0, 4);
	EXPECT_EQ(f.text, "stays");
	EXPECT_EQ(f.report.tracked, 0);
	EXPECT_EQ(f.report.repeat, 0);
	EXPECT_EQ(f.report.streamFrames, 1);
	EXPECT_EQ(f.report.framesSinceDetection, 0);
	ScriptDetection(NoDetection());
	for (int i = 2; i <= 4; ++i) {
		PointLocationInfo at{};
		f = Next(frame, 1, 0, 4, &at);
		EXPECT_EQ(at.detectTime, 0) << "no detection on a tracked frame";
		EXPECT_EQ(at.decodeSuccess, 1) << i;
		EXPECT_GT(f.zoom, 1.0f) << "a zoom toward the tracked code";
		EXPECT_EQ(f.ret, 0) << i;
		EXPECT_EQ(f.text, "stays") << i;
		EXPECT_EQ(f.report.tracked, 1) << i;
		EXPECT_EQ(f.report.repeat, 1) << i;
		EXPECT_EQ(f.report.streamFrames, i) << i;
		EXPECT_EQ(f.report.framesSinceDetection, i - 1) << i;
	}
	f = Next(frame, 1, 0, 4); // the fourth frame since the detector: it runs, and finds nothing
	EXPECT_EQ(f.ret, -1);
	EXPECT_EQ(f.report.tracked, 0);
	EXPECT_EQ(f.report.framesSinceDetection, 0);
	f = Next(frame, 1, 0, 4);
	EXPECT_EQ(f.text, "") << "nothing left to track";
}

// The cancel flag abandons a stream's frames that would look where the code was, as it does the
// detector's frames, without running a network; cleared, the detector finds the code again.
TEST_F(Stream, CancelAbandonsTrackedFrames)
{
	const cv::Mat frame = FrameWithCode("cancel me", kAt);
	ScriptDetection(DetectorBytes(kAt, k720p));
	ASSERT_EQ(Next(frame, 1).text, "cancel me");
	g_cancelRun.store(true);
	const int runs = adapter::CallCount("NNModelRun");
	for (int i = 2; i <= 4; ++i) {
		const Frame f = Next(frame, 1);
		EXPECT_EQ(f.ret, -1) << i;
		EXPECT_EQ(f.text, "") << i;
		EXPECT_EQ(f.report.tracked, 0) << i;
	}
	EXPECT_EQ(adapter::CallCount("NNModelRun"), runs);
	g_cancelRun.store(false);
	const Frame f = Next(frame, 1);
	EXPECT_EQ(f.text, "cancel me");
	EXPECT_EQ(f.report.tracked, 0);
}

// A code that moves within the margin is followed; one that leaves is lost and, back, read again by
// the detector as a repeat; one that changes its text in place is new.
TEST_F(Stream, MovesLeavesComesBackChanges)
{
	ScriptDetection(DetectorBytes(kAt, k720p));
	EXPECT_EQ(Next(FrameWithCode("moving", kAt), 2).text, "moving");
	ScriptDetection(NoDetection());
	cv::Rect at = kAt;
	for (int i = 0; i < 3; ++i) {
		at += cv::Point(30, 12);
		const Frame f = Next(FrameWithCode("moving", at), 2);
		EXPECT_EQ(f.text, "moving") << i;
		EXPECT_EQ(f.report.tracked, 1) << i;
	}
	ScriptCodeClass(4); // it left: the look finds no code there, and the detector nothing
	Frame f = Next(FrameWithCode("", at), 2);
	EXPECT_EQ(f.ret, -1);
	EXPECT_EQ(f.report.tracked, 0);
	ScriptCodeClass(0);
	ScriptDetection(DetectorBytes(kAt, k720p));
	f = Next(FrameWithCode("moving", kAt), 2);
	EXPECT_EQ(f.text, "moving");
	EXPECT_EQ(f.report.tracked, 0);
	EXPECT_EQ(f.report.repeat, 1) << "read a few frames ago";
	ScriptDetection(NoDetection());
	f = Next(FrameWithCode("changed", kAt), 2);
	EXPECT_EQ(f.text, "changed");
	EXPECT_EQ(f.report.tracked, 1);
	EXPECT_EQ(f.report.repeat, 0);
}

// A look that finds a code region where the code was but cannot read it goes on, in the same
// frame, with the scan a frame without the stream gets: here the code moved beyond the tracked
// crop, and the detector finds and reads it at once. A frame where that scan finds nothing is
// what it would be without the stream.
TEST_F(Stream, NotReadWhereItWasGoesOnWithTheWholeScan)
{
	ScriptDetection(DetectorBytes(kAt, k720p));
	EXPECT_EQ(Next(FrameWithCode("jumped", kAt), 7).text, "jumped");
	const cv::Rect far(120, 80, 168, 168);
	ScriptDetection(DetectorBytes(far, k720p));
	Frame f = Next(FrameWithCode("jumped", far), 7);
	EXPECT_EQ(f.text, "jumped") << "read in the frame the look missed it";
	EXPECT_EQ(f.report.tracked, 0);
	EXPECT_EQ(f.report.framesSinceDetection, 0);
	EXPECT_EQ(f.report.repeat, 1);
	ScriptDetection(NoDetection());
	EXPECT_EQ(Next(FrameWithCode("jumped", far), 7).report.tracked, 1) << "followed at its new place";
	f = Next(FrameWithCode("", far), 7);
	EXPECT_EQ(f.ret, -1) << "covered: nothing the detector finds";
	EXPECT_EQ(f.text, "");
	EXPECT_EQ(f.report.tracked, 0);
}

// A cut: the caller says the scene changed, and the detector runs (and here sees nothing).
TEST_F(Stream, SceneChangeRunsTheDetector)
{
	const cv::Mat frame = FrameWithCode("cut", kAt);
	ScriptDetection(DetectorBytes(kAt, k720p));
	EXPECT_EQ(Next(frame, 3).text, "cut");
	ScriptDetection(NoDetection());
	EXPECT_EQ(Next(frame, 3).report.tracked, 1);
	const Frame f = Next(frame, 3, KX_SCAN_SCENE_CHANGED);
	EXPECT_EQ(f.ret, -1);
	EXPECT_EQ(f.report.tracked, 0);
	EXPECT_EQ(f.report.framesSinceDetection, 0);
}

// Frames of another size, or a reset, start the stream again; streams of different ids are apart;
// the oldest stream makes room for a new one past the limit.
TEST_F(Stream, SizeResetIdsAndTheLimit)
{
	ScriptDetection(DetectorBytes(kAt, k720p));
	const cv::Mat frame = FrameWithCode("state", kAt);
	EXPECT_EQ(Next(frame, 4).report.streamFrames, 1);
	EXPECT_EQ(Next(frame, 4).report.streamFrames, 2);
	EXPECT_EQ(Next(frame, 5).report.streamFrames, 1) << "another id";
	EXPECT_EQ(Next(frame, 4).report.streamFrames, 3);
	const cv::Mat other = FrameWithCode("state", kAt, cv::Size(1280, 960));
	EXPECT_EQ(Next(other, 4).report.streamFrames, 1) << "another size";
	EXPECT_EQ(Next(other, 4, KX_SCAN_STREAM_RESET).report.streamFrames, 1) << "reset";
	EXPECT_EQ(Next(other, 4).report.streamFrames, 2);
	for (uint32_t id = 100; id < 100 + KX_MAX_STREAMS; ++id)
		Next(frame, id);
	EXPECT_EQ(Next(other, 4).report.streamFrames, 1) << "the oldest stream was dropped";
}

// The streams go with the last DeInit, not before; a stream id after it starts afresh.
TEST_F(Stream, TheLastDeInitDropsTheStreams)
{
	ScriptDetection(DetectorBytes(kAt, k720p));
	const cv::Mat frame = FrameWithCode("deinit", kAt);
	Next(frame, 6);
	KXScanCodeHandle second = nullptr;
	Init(&second);
	EXPECT_EQ(Next(frame, 6).report.streamFrames, 2);
	EXPECT_EQ(DeInit(second), 0);
	EXPECT_EQ(Next(frame, 6).report.streamFrames, 3) << "another user remains";
	DeInit(handle);
	handle = nullptr;
	const Frame gone = Next(frame, 6);
	EXPECT_EQ(gone.ret, -1) << "no engine";
	Init(&handle);
	ScriptDetection(DetectorBytes(kAt, k720p));
	EXPECT_EQ(Next(frame, 6).report.streamFrames, 1);
}

// Two threads, each with its own stream: neither sees the other's frames or codes.
TEST_F(Stream, TwoThreadsNeverMix)
{
	ScriptDetection(DetectorBytes(kAt, k720p));
	const cv::Mat a = FrameWithCode("thread a", kAt), b = FrameWithCode("thread b", kAt);
	bool good[2] = {true, true};
	auto run = [&](int t) {
		for (int i = 1; i <= 12; ++i) {
			const Frame f = Next(t == 0 ? a : b, 10 + uint32_t(t));
			good[t] = good[t] && f.report.streamFrames == i && f.text == (t == 0 ? "thread a" : "thread b");
		}
	};
	std::thread first(run, 0), second(run, 1);
	first.join();
	second.join();
	EXPECT_TRUE(good[0]);
	EXPECT_TRUE(good[1]);
}

// Refused: the stream's flags without the stream, and settings no stream can have. Older records
// with the stream flag use the default stream.
TEST_F(Stream, BadStreamOptionsAreRefused)
{
	const cv::Mat frame = FrameWithCode("refused", kAt);
	ScriptDetection(DetectorBytes(kAt, k720p));
	struct
	{
		const char* name;
		uint32_t flags;
		int32_t redetect;
		float margin;
	} cases[] = {
		{"reset without a stream", KX_SCAN_ALL | KX_SCAN_STREAM_RESET, 0, 0},
		{"scene change without a stream", KX_SCAN_SCENE_CHANGED, 0, 0},
		{"negative redetection", KX_SCAN_STREAM, -1, 0},
		{"negative margin", KX_SCAN_STREAM, 0, -0.5f},
		{"margin not a number", KX_SCAN_STREAM, 0, std::nanf("")},
		{"huge margin", KX_SCAN_STREAM, 0, 100.0f},
	};
	for (const auto& c : cases) {
		KXScanOptions o{};
		o.size = sizeof o;
		o.flags = c.flags;
		o.redetectFrames = c.redetect;
		o.trackMargin = c.margin;
		CodeInfoResult result;
		memset(&result, 0xAB, sizeof result);
		const CodeInfoResult before = result;
		EXPECT_EQ(ProcessExtended(handle, frame.data, frame.cols, frame.rows, 1, 1, &result, nullptr, &o, nullptr), -1)
			<< c.name;
		EXPECT_EQ(memcmp(&result, &before, sizeof result), 0) << c.name;
	}
	KXScanOptions v2{};
	v2.size = KX_SCAN_OPTIONS_V2_SIZE;
	v2.flags = KX_SCAN_ALL | KX_SCAN_STREAM;
	KXScanReport report{};
	report.size = sizeof report;
	CodeInfoResult result{};
	ASSERT_EQ(ProcessExtended(handle, frame.data, frame.cols, frame.rows, 1, 1, &result, nullptr, &v2, &report), 0);
	EXPECT_EQ(report.streamFrames, 1);
	EXPECT_EQ(Next(frame, 0).report.streamFrames, 2) << "the default stream";
}

// Several noisy frames of one code, moved a little between them: no single view reads, the views
// aligned and averaged do; a large view's shifts are measured on a smaller copy.
TEST(FrameStack, AlignedViewsReadWhereNoneAloneDoes)
{
	const struct
	{
		int module;
		double noise, blur; // the read tries the images as they are, or lightly blurred
	} cases[] = {{3, 25, 0}, {8, 60, 1.0}};
	for (const auto& c : cases) {
		const cv::Mat symbol = RenderSymbol(ZXing::BarcodeFormat::QRCode, "combined frames", c.module, 4);
		const cv::Rect rect(100, 80, symbol.cols + 60, symbol.rows + 60);
		auto frameAt = [&](cv::Point offset) {
			cv::Mat frame(rect.br().y + 40, rect.br().x + 40, CV_8UC1, cv::Scalar(128));
			cv::Mat code;
			symbol.convertTo(code, CV_8U, 0.25, 96); // low contrast: 96 to 160
			code.copyTo(frame(cv::Rect(130 + offset.x, 110 + offset.y, symbol.cols, symbol.rows)));
			cv::Mat noise(frame.size(), CV_16S);
			cv::randn(noise, 0, c.noise);
			cv::Mat noisy;
			frame.convertTo(noisy, CV_16S);
			noisy += noise;
			noisy.convertTo(frame, CV_8U);
			return frame;
		};
		auto reads = [&](cv::Mat image) {
			if (c.blur > 0)
				cv::GaussianBlur(image, image, cv::Size(0, 0), c.blur);
			kx::DecodedText text;
			return kx::DecodeRegionImage(image, kx::QrHints(), text) && text.text == "combined frames";
		};
		cv::theRNG().state = 77;
		const int m = c.module;
		const cv::Point offsets[] = {{0, 0}, {m, -m * 2 / 3}, {-m * 2 / 3, m * 4 / 3}, {m * 5 / 3, m / 3}, {m / 3, -m}};
		std::deque<kx::View> views;
		for (int i = 1; i <= 4; ++i) {
			const cv::Mat f = frameAt(offsets[i]);
			views.push_back(kx::View{f(rect).clone(), rect});
		}
		const cv::Mat current = frameAt(offsets[0]);
		EXPECT_FALSE(reads(current(rect).clone())) << "one frame is too noisy, module " << m;
		for (const kx::View& v : views)
			EXPECT_FALSE(reads(v.pixels.clone())) << m;
		cv::Rect at;
		const cv::Mat combined = kx::CombinedView(current, views, at);
		ASSERT_FALSE(combined.empty()) << m;
		EXPECT_EQ(at, rect);
		EXPECT_TRUE(reads(combined)) << m;
		EXPECT_TRUE(kx::CombinedView(current, {}, at).empty());
	}
}

namespace {

// A straight blur of path (frame pixels) over an image, as a moving camera smears it.
cv::Mat Smeared(const cv::Mat& image, cv::Point2f path)
{
	const int side = 2 * int(std::ceil(std::max(std::abs(path.x), std::abs(path.y)))) + 3;
	cv::Mat kernel = cv::Mat::zeros(side, side, CV_32F);
	const cv::Point2f centre(side / 2.0f, side / 2.0f);
	cv::line(kernel, centre - path * 0.5f, centre + path * 0.5f, cv::Scalar(1.0), 1, cv::LINE_AA);
	kernel /= cv::sum(kernel)[0];
	cv::Mat out;
	cv::filter2D(image, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
	return out;
}

} // namespace

// The blur's length is measured along the direction the code moved, within a pixel, whatever the
// direction.
TEST(MotionBlur, LengthAlongTheMotion)
{
	const cv::Mat symbol = RenderSymbol(ZXing::BarcodeFormat::QRCode, "how long a smear", 3, 4);
	const struct
	{
		float length, degrees;
	} cases[] = {{3, 0}, {6, 30}, {9, 100}, {12, 215}};
	for (const auto& c : cases) {
		const float a = c.degrees * 3.14159265f / 180;
		const cv::Point2f path(c.length * std::cos(a), c.length * std::sin(a));
		const float measured = kx::BlurLength(Smeared(symbol, path), path, 20);
		EXPECT_NEAR(measured, c.length, 1.0) << c.length << " at " << c.degrees;
	}
	EXPECT_EQ(kx::BlurLength(cv::Mat(), cv::Point2f(1, 0), 20), 0.0f);
}

// A code smeared past reading by the hand's motion reads again with that motion undone; a wrong
// direction does not undo it.
TEST(MotionBlur, DeblurredReadsWhatTheSmearHid)
{
	const cv::Mat symbol = RenderSymbol(ZXing::BarcodeFormat::QRCode, "read through the blur", 3, 4);
	const cv::Point2f path(6.0f, 3.5f);
	cv::Mat smeared = Smeared(symbol, path);
	cv::Mat noise(smeared.size(), CV_8S);
	cv::theRNG().state = 5;
	cv::randn(noise, 0, 2);
	cv::add(smeared, noise, smeared, cv::noArray(), CV_8U);
	auto reads = [](const cv::Mat& image) {
		kx::DecodedText text;
		return kx::DecodeRegionImage(image, kx::QrHints(), text) && text.text == "read through the blur";
	};
	ASSERT_FALSE(reads(smeared));
	EXPECT_TRUE(reads(kx::Deblurred(smeared, path)));
	EXPECT_FALSE(reads(kx::Deblurred(smeared, cv::Point2f(-3.5f, 6.0f))));
	EXPECT_TRUE(kx::Deblurred(cv::Mat(), path).empty());
}

// Two frames of a code of 1.3 pixels a module, moved by a fraction of a pixel between them: the
// fused view lies on the current frame at twice its scale, and reads where neither frame does;
// without an earlier view, or for a view too large, there is none.
TEST(FrameStack, FusedViewAlignsToAFractionOfAPixel)
{
	const std::string text = "fused frames";
	const cv::Mat fine = RenderSymbol(ZXing::BarcodeFormat::QRCode, text, 13, 4);
	auto frameAt = [&](cv::Point2f offset) {
		// The code drawn ten times finer, moved, then averaged down: as the sensor sees it.
		cv::Mat big(1300, 1300, CV_8UC1, cv::Scalar(255));
		const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, 400 + offset.x * 10, 0, 1, 400 + offset.y * 10);
		cv::warpAffine(fine, big, move, big.size(), cv::INTER_NEAREST, cv::BORDER_TRANSPARENT);
		cv::Mat frame;
		cv::resize(big, frame, cv::Size(130, 130), 0, 0, cv::INTER_AREA);
		return frame;
	};
	auto reads = [&](const cv::Mat& image) {
		kx::DecodedText t;
		return kx::DecodeRegionImage(image, kx::QrHints(), t) && t.text == text;
	};
	const cv::Rect rect(20, 20, 90, 90);
	const cv::Mat before = frameAt({0.5f, 0.5f}), current = frameAt({0, 0});
	std::deque<kx::View> views{kx::View{before(rect).clone(), rect}};
	cv::Rect at;
	const cv::Mat fused = kx::FusedView(current, views, at);
	ASSERT_FALSE(fused.empty());
	EXPECT_EQ(at, rect);
	EXPECT_EQ(fused.size(), cv::Size(rect.width * kx::kFusionScale, rect.height * kx::kFusionScale));
	cv::Mat larger;
	cv::resize(current(rect), larger, fused.size(), 0, 0, cv::INTER_CUBIC);
	EXPECT_LT(cv::norm(fused, larger, cv::NORM_L1) / double(fused.total()), 20.0) << "lies on the current frame";
	EXPECT_TRUE(kx::FusedView(current, {}, at).empty());
	const cv::Rect wide(0, 0, kx::kMaxFusionSide + 1, 40);
	cv::Mat large(60, kx::kMaxFusionSide + 10, CV_8UC1, cv::Scalar(128));
	EXPECT_TRUE(kx::FusedView(large, {kx::View{large(wide).clone(), wide}}, at).empty());
	EXPECT_FALSE(reads(current(rect).clone()));
	EXPECT_FALSE(reads(before(rect).clone()));
	EXPECT_TRUE(reads(fused));
}

// A tracked code smeared by the hand's steady motion: the report says how long the blur is; a
// blur of a few pixels is undone and read, one too long to read through ends the frame after the
// look (no detector), and the stream keeps looking there.
TEST_F(Stream, MotionBlurIsMeasuredUndoneOrSkipped)
{
	const struct
	{
		float smear;
		bool skipped;
	} cases[] = {{8.0f, false}, {16.0f, true}};
	uint32_t id = 30;
	const cv::Rect small(560, 280, 84, 84);
	for (const auto& c : cases) {
		ScriptDetection(DetectorBytes(small, k720p));
		ASSERT_EQ(Next(FrameWithCode("smeared", small), ++id).text, "smeared");
		// Moving as fast as it smears: the first smeared frame has only a sharp view to line up with.
		cv::Rect at = small;
		Frame f;
		for (int i = 0; i < 2; ++i) {
			at += cv::Point(int(c.smear * 0.6f), 0);
			f = Next(Smeared(FrameWithCode("smeared", at), cv::Point2f(c.smear, 0)), id);
		}
		EXPECT_NEAR(f.report.motionBlur, c.smear, 1.5f) << c.smear;
		EXPECT_EQ(f.report.blurSkipped, c.skipped ? 1 : 0) << c.smear;
		EXPECT_EQ(f.ret, 0) << c.smear;
		if (c.skipped) {
			EXPECT_EQ(f.text, "");
			EXPECT_EQ(f.report.tracked, 0);
			EXPECT_EQ(f.report.framesSinceDetection, 1) << "no detector on a frame too blurred";
		} else {
			EXPECT_EQ(f.text, "smeared");
			EXPECT_EQ(f.report.step, KX_STEP_DEBLURRED);
			EXPECT_EQ(f.report.tracked, 1);
		}
		ScriptDetection(NoDetection());
		EXPECT_EQ(Next(FrameWithCode("smeared", at), id).report.tracked, 1) << "still looked for there";
	}
}
