// SPDX-License-Identifier: Apache-2.0
// Many threads mixing every C function, option, stream and the cancel flag for a while, with the
// CPU adapter, the trained models and OpenCV's own threads: each Process call and each plain
// ProcessExtended(KX_SCAN_ALL) call must give what one thread gives on the same frame (or, while
// the cancel flag was set, fail); nothing may crash. Built with ThreadSanitizer it is the
// threaded stress of the README.
// Usage: kx_stress [seconds = 240] [threads = 8]
#include "KXScanCode.h"
#include "KXHostPlatform.h"
#include "SoakFrames.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Outcome
{
	int32_t ret = -2;
	std::string text;
	bool operator==(const Outcome& o) const { return ret == o.ret && text == o.text; }
};

Outcome Plain(KXScanCodeHandle h, const cv::Mat& f)
{
	CodeInfoResult r{};
	Outcome o;
	o.ret = Process(h, f.data, f.cols, f.rows, 1, 1, &r, nullptr);
	o.text.assign(r.deCodeResult, size_t(r.deCodeResultLen > 0 && r.deCodeResultLen <= 1000 ? r.deCodeResultLen : 0));
	return o;
}

// ProcessExtended with the flags given; stream frames name the stream streamId.
Outcome Extended(KXScanCodeHandle h, const cv::Mat& f, uint32_t flags, uint32_t streamId = 0)
{
	std::vector<char> text(8192);
	std::vector<KXFrameCode> codes(8);
	std::vector<char> codeText(8192);
	KXScanOptions o{};
	o.size = sizeof o;
	o.flags = flags;
	o.text = text.data();
	o.textCapacity = int32_t(text.size());
	o.codes = codes.data();
	o.codeCapacity = int32_t(codes.size());
	o.codeText = codeText.data();
	o.codeTextCapacity = int32_t(codeText.size());
	o.streamId = streamId;
	KXScanReport report{};
	report.size = sizeof report;
	CodeInfoResult r{};
	PointLocationInfo location{};
	Outcome out;
	out.ret = ProcessExtended(h, f.data, f.cols, f.rows, 1, 1, &r, &location, &o, &report);
	if (report.textWritten)
		out.text.assign(text.data(), size_t(report.textLength));
	return out;
}

void Classify(KXScanCodeHandle h, const cv::Mat& f, bool picture)
{
	std::vector<uint8_t> buffer(413950);
	Beta1thInfo info{};
	info.needPicture = picture;
	info.cloudPicture = buffer.data();
	int32_t cls = -1;
	GraphClassifyProcess(h, f.data, f.cols, f.rows, 1, 1, &cls, picture ? &info : nullptr);
}

struct Shared
{
	KXScanCodeHandle handle = nullptr;
	std::vector<cv::Mat> frames;
	std::vector<Outcome> plain, extended; // one thread's outcomes, by frame
	Clock::time_point end;
	std::atomic<long> cancels{0}; // flag set (odd) or clear (even), ever increasing
	std::atomic<long> calls{0}, compared{0}, mismatches{0};
};

// A call whose outcome may be a cancellation: the flag was set at some time during it.
template <typename Call>
Outcome Watched(Shared& s, bool& cancelled, Call call)
{
	const long before = s.cancels.load();
	Outcome o = call();
	cancelled = before % 2 == 1 || s.cancels.load() != before;
	return o;
}

void Check(Shared& s, const Outcome& got, const Outcome& want, bool cancelled, const char* what, size_t frame)
{
	s.compared.fetch_add(1);
	if (got == want || (cancelled && got.ret == -1))
		return;
	s.mismatches.fetch_add(1);
	fprintf(stderr, "%s on frame %zu: %d '%s', one thread: %d '%s'\n", what, frame, got.ret, got.text.c_str(), want.ret,
	        want.text.c_str());
}

void Worker(Shared& s, unsigned seed)
{
	std::mt19937 rng(seed);
	const uint32_t extras[] = {0, KX_SCAN_EVERY_CODE, KX_SCAN_LARGE_CODES, KX_SCAN_HARD_CASES,
	                           KX_SCAN_EVERY_CODE | KX_SCAN_LARGE_CODES | KX_SCAN_HARD_CASES};
	while (Clock::now() < s.end) {
		const size_t f = rng() % s.frames.size();
		const cv::Mat& frame = s.frames[f];
		const unsigned op = rng() % 100;
		bool cancelled = false;
		if (op < 35) {
			const Outcome o = Watched(s, cancelled, [&] { return Plain(s.handle, frame); });
			Check(s, o, s.plain[f], cancelled, "Process", f);
		} else if (op < 50) {
			const Outcome o = Watched(s, cancelled, [&] { return Extended(s.handle, frame, KX_SCAN_ALL); });
			Check(s, o, s.extended[f], cancelled, "ProcessExtended", f);
		} else if (op < 65) {
			Extended(s.handle, frame, KX_SCAN_ALL | extras[rng() % 5]);
		} else if (op < 80) {
			const uint32_t stream = KX_SCAN_STREAM | (rng() % 8 == 0 ? KX_SCAN_STREAM_RESET : 0)
			                        | (rng() % 8 == 0 ? KX_SCAN_SCENE_CHANGED : 0);
			Extended(s.handle, frame, KX_SCAN_ALL | extras[rng() % 5] | stream, rng() % 10);
		} else if (op < 92) {
			Classify(s.handle, frame, rng() % 2 == 0);
		} else if (op < 97) {
			KXScanCodeHandle own = nullptr;
			Init(&own);
			DeInit(own);
		} else {
			s.cancels.fetch_add(1);
			g_cancelRun.store(true);
			Plain(s.handle, frame);
			g_cancelRun.store(false);
			s.cancels.fetch_add(1);
		}
		s.calls.fetch_add(1);
	}
}

} // namespace

int main(int argc, char** argv)
{
	const double seconds = argc > 1 ? atof(argv[1]) : 240;
	const int threads = argc > 2 ? atoi(argv[2]) : 8;
	if (seconds <= 0 || threads < 1) {
		fprintf(stderr, "usage: %s [seconds] [threads]\n", argv[0]);
		return 2;
	}
	KXLogSetSink(KX_LOG_SINK_NONE, nullptr);
	Shared s;
	if (Init(&s.handle) != 0) {
		fprintf(stderr,
		        "Init failed: are the CPU adapter and the models staged beside the library (KXScanCode/vendor)?\n");
		DeInit(s.handle);
		return 1;
	}
	s.frames = kxsoak::Frames();
	s.frames.push_back(kxsoak::AbortFrame());
	for (const cv::Mat& f : s.frames) {
		s.plain.push_back(Plain(s.handle, f));
		s.extended.push_back(Extended(s.handle, f, KX_SCAN_ALL));
	}
	s.end = Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
	std::vector<std::thread> pool;
	for (int t = 0; t < threads; ++t)
		pool.emplace_back(Worker, std::ref(s), unsigned(t + 1));
	for (std::thread& t : pool)
		t.join();
	DeInit(s.handle);
	printf("%d threads, %.0f s: %ld calls, %ld compared with one thread's, %ld differed\n", threads, seconds,
	       s.calls.load(), s.compared.load(), s.mismatches.load());
	return s.mismatches.load() == 0 ? 0 : 1;
}
