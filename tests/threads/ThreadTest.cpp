// SPDX-License-Identifier: Apache-2.0
// Many threads on the four entry points at once, the cancel flag flipped from another thread,
// and Init/DeInit pairs racing Process: every result equals the sequential one (or, for a
// cancelled frame, the cancellation's), and ThreadSanitizer reports no race.
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace kxtest;

namespace {

constexpr int kThreads = 6;
constexpr int kRounds = 4;
const cv::Size kFrame(320, 240);
const int kSide = 120;

// Frames with different codes at the same place, so that one scripted detection serves all.
struct Scenes
{
	std::vector<cv::Mat> frames;
	std::vector<std::string> texts;
	std::vector<std::vector<uint8_t>> heads;

	Scenes()
	{
		const int x = (kFrame.width - kSide) / 2, y = (kFrame.height - kSide) / 2;
		for (int t = 0; t < kThreads; ++t) {
			texts.push_back("thread " + std::to_string(t));
			frames.push_back(FrameWith(RenderQr(texts.back(), kSide), kFrame, x, y));
		}
		heads = DetectorBytes(cv::Rect(x, y, kSide, kSide), kFrame);
	}
};

struct Scanned
{
	int32_t ret = -2;
	std::string text;
	bool operator==(const Scanned& o) const { return ret == o.ret && text == o.text; }
};

class Threads : public Engine
{
protected:
	void SetUp() override
	{
		cv::setNumThreads(0); // OpenCV's own pool is not instrumented; the engine starts no threads
		Engine::SetUp();
		ASSERT_EQ(initResult, 0);
		ScriptDetection(scenes.heads);
	}

	Scanned scan(const cv::Mat& frame)
	{
		CodeInfoResult r{};
		Scanned s;
		s.ret = Process(handle, frame.data, frame.cols, frame.rows, 1, 1, &r, nullptr);
		if (r.deCodeResultLen > 0 && r.deCodeResultLen <= 1000)
			s.text.assign(r.deCodeResult, static_cast<size_t>(r.deCodeResultLen));
		return s;
	}

	std::vector<Scanned> scanEachFrame()
	{
		std::vector<Scanned> out;
		for (const cv::Mat& f : scenes.frames)
			out.push_back(scan(f));
		return out;
	}

	// Thread t scans frame t (or frame 0 for all) kRounds times into got[t]; the caller joins.
	std::vector<std::thread> startScanners(std::vector<std::vector<Scanned>>& got, bool firstFrameOnly = false)
	{
		got.assign(kThreads, {});
		std::vector<std::thread> scanners;
		for (int t = 0; t < kThreads; ++t)
			scanners.emplace_back([this, &got, t, firstFrameOnly] {
				const cv::Mat& frame = scenes.frames[firstFrameOnly ? 0 : static_cast<size_t>(t)];
				for (int i = 0; i < kRounds; ++i)
					got[static_cast<size_t>(t)].push_back(scan(frame));
			});
		return scanners;
	}

	int32_t classify(const cv::Mat& frame)
	{
		int32_t cls = -1;
		return GraphClassifyProcess(handle, frame.data, frame.cols, frame.rows, 1, 1, &cls, nullptr) == 0 ? cls : -1;
	}

	Scenes scenes;
};

} // namespace

TEST_F(Threads, AllFourEntryPointsAtOnce)
{
	const std::vector<Scanned> sequential = scanEachFrame();
	const int32_t sequentialClass = classify(scenes.frames[0]);
	ASSERT_EQ(sequential[0].text, scenes.texts[0]);
	ASSERT_EQ(sequentialClass, 0);

	std::vector<std::vector<Scanned>> got(kThreads);
	std::vector<std::vector<int32_t>> classes(kThreads), inits(kThreads);
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t)
		threads.emplace_back([&, t] {
			const cv::Mat& frame = scenes.frames[static_cast<size_t>(t)];
			for (int i = 0; i < kRounds; ++i) {
				KXScanCodeHandle own = nullptr;
				inits[static_cast<size_t>(t)].push_back(Init(&own));
				got[static_cast<size_t>(t)].push_back(scan(frame));
				classes[static_cast<size_t>(t)].push_back(classify(frame));
				DeInit(own);
			}
		});
	for (auto& th : threads)
		th.join();
	for (int t = 0; t < kThreads; ++t)
		for (int i = 0; i < kRounds; ++i) {
			EXPECT_EQ(inits[t][i], 0);
			EXPECT_TRUE(got[t][i] == sequential[t]) << t << ": " << got[t][i].ret << " " << got[t][i].text;
			EXPECT_EQ(classes[t][i], sequentialClass);
		}
}

// The extended scan shares the engine lock: run beside Process from many threads, each call gets
// what it gets alone (the text through the caller's buffer).
TEST_F(Threads, ExtendedScansBesideProcess)
{
	const std::vector<Scanned> sequential = scanEachFrame();
	auto extended = [this](const cv::Mat& frame) {
		std::vector<char> text(4096);
		KXScanOptions options{};
		options.size = sizeof options;
		options.flags = KX_SCAN_ALL;
		options.text = text.data();
		options.textCapacity = static_cast<int32_t>(text.size());
		KXScanReport report{};
		report.size = sizeof report;
		CodeInfoResult r{};
		Scanned s;
		s.ret = ProcessExtended(handle, frame.data, frame.cols, frame.rows, 1, 1, &r, nullptr, &options, &report);
		if (report.textWritten)
			s.text.assign(text.data(), static_cast<size_t>(report.textLength));
		return s;
	};
	std::vector<std::vector<Scanned>> plain(kThreads), ext(kThreads);
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t)
		threads.emplace_back([&, t] {
			const cv::Mat& frame = scenes.frames[static_cast<size_t>(t)];
			for (int i = 0; i < kRounds; ++i) {
				plain[static_cast<size_t>(t)].push_back(scan(frame));
				ext[static_cast<size_t>(t)].push_back(extended(frame));
			}
		});
	for (auto& th : threads)
		th.join();
	for (int t = 0; t < kThreads; ++t)
		for (int i = 0; i < kRounds; ++i) {
			EXPECT_TRUE(plain[t][i] == sequential[t]) << t;
			EXPECT_TRUE(ext[t][i] == sequential[t]) << t << ": " << ext[t][i].ret << " " << ext[t][i].text;
		}
}

TEST_F(Threads, CancelFlagFlippedFromAnotherThread)
{
	const Scanned expected = scan(scenes.frames[0]);
	ASSERT_EQ(expected.text, scenes.texts[0]);
	std::atomic<bool> stop{false};
	std::thread toggler([&] {
		while (!stop.load())
			g_cancelRun.store(!g_cancelRun.load());
	});
	std::vector<std::vector<Scanned>> got;
	for (auto& th : startScanners(got, true))
		th.join();
	stop.store(true);
	toggler.join();
	g_cancelRun.store(false);

	const Scanned cancelled{-1, ""};
	for (const auto& list : got)
		for (const Scanned& s : list)
			EXPECT_TRUE(s == expected || s == cancelled) << s.ret << " " << s.text;
	EXPECT_TRUE(scan(scenes.frames[0]) == expected);
}

TEST_F(Threads, InitDeInitPairsRacingProcess)
{
	const std::vector<Scanned> sequential = scanEachFrame();
	std::atomic<bool> stop{false};
	std::vector<std::thread> lifecycles;
	for (int t = 0; t < 2; ++t)
		lifecycles.emplace_back([&] {
			while (!stop.load()) {
				KXScanCodeHandle own = nullptr;
				Init(&own);
				DeInit(own);
			}
		});
	// The fixture's user stays, so the racing pairs never unload: every frame scans as before.
	std::vector<std::vector<Scanned>> got;
	std::vector<std::thread> scanners = startScanners(got);
	for (auto& th : scanners)
		th.join();
	stop.store(true);
	for (auto& th : lifecycles)
		th.join();
	for (int t = 0; t < kThreads; ++t)
		for (const Scanned& s : got[t])
			EXPECT_TRUE(s == sequential[t]) << t << ": " << s.ret << " " << s.text;
}

// The last user leaves while other threads scan: a frame either scans as before or fails once
// the models are gone; nothing crashes, and after a new Init all scan again.
TEST_F(Threads, LastDeInitRacingProcess)
{
	const std::vector<Scanned> sequential = scanEachFrame();
	std::vector<std::vector<Scanned>> got;
	std::vector<std::thread> scanners = startScanners(got);
	std::thread([&] { DeInit(handle); }).join();
	for (auto& th : scanners)
		th.join();
	for (int t = 0; t < kThreads; ++t)
		for (const Scanned& s : got[t])
			EXPECT_TRUE(s == sequential[t] || s.ret == -1) << t << ": " << s.ret << " " << s.text;
	ASSERT_EQ(Init(&handle), 0);
	for (int t = 0; t < kThreads; ++t)
		EXPECT_TRUE(scan(scenes.frames[t]) == sequential[t]);
}

// The lock is taken in turn: an Init asked for while another thread calls Process back to back
// waits for the call in progress and perhaps the one that drew its ticket first, not for the loop.
TEST_F(Threads, InitBehindALoopingCallerGetsTheLockSoon)
{
	std::atomic<int> calls{0};
	std::atomic<bool> stop{false};
	std::thread looper([&] {
		while (!stop.load()) {
			scan(scenes.frames[0]);
			calls.fetch_add(1);
		}
	});
	while (calls.load() < 3)
		std::this_thread::yield();
	const int before = calls.load();
	KXScanCodeHandle second = nullptr;
	EXPECT_EQ(Init(&second), 0);
	const int during = calls.load() - before;
	stop.store(true);
	looper.join();
	EXPECT_LE(during, 3) << "Process calls that went ahead of the waiting Init";
	EXPECT_EQ(DeInit(second), 0);
}
