// SPDX-License-Identifier: Apache-2.0
// The C functions called again and again on varied frames (real photos placed in camera frames,
// synthetic scenes of several sizes, and a frame holding the bit image on which zxing-cpp fails an
// assertion) with the CPU adapter and the trained models: Process and ProcessExtended with every
// option in turn, and every fifth call ProcessExtended on the assertion frame. Reports the resident
// memory after the checkpoint call and after the last; fails when they differ by a megabyte or
// more (not under a sanitizer, whose quarantine and shadow memory grow on their own).
// With --abort-frame every call is ProcessExtended with every option on the assertion frame, and
// each must return what the first did.
// Usage: kx_soak [calls = 10000] [checkpoint = 1000] [--abort-frame]
#include "KXScanCode.h"
#include "KXHostPlatform.h"
#include "SoakFrames.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kResidentChecked = false;
#else
constexpr bool kResidentChecked = true;
#endif

long ResidentKiB()
{
	std::ifstream statm("/proc/self/statm");
	long size = 0, resident = 0;
	statm >> size >> resident;
	return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What one call returned, to hold calls on the same frame against each other.
struct Outcome
{
	int32_t ret = 0;
	int32_t codeFound = 0;
	int32_t textLength = 0;
	int32_t step = 0;
	std::string text;

	bool operator==(const Outcome& o) const
	{
		return ret == o.ret && codeFound == o.codeFound && textLength == o.textLength && step == o.step
		       && text == o.text;
	}
};

class Caller
{
public:
	explicit Caller(KXScanCodeHandle handle) : handle_(handle) {}

	Outcome process(const cv::Mat& f, bool withLocation, bool withPicture)
	{
		CodeInfoResult result{};
		PointLocationInfo location{};
		location.cloudPictureFlag = withPicture;
		location.cloudPicture = picture_.data();
		Outcome out;
		out.ret = Process(handle_, f.data, f.cols, f.rows, 1, 1, &result, withLocation ? &location : nullptr);
		count(out, result);
		return out;
	}

	Outcome extended(const cv::Mat& f)
	{
		CodeInfoResult result{};
		PointLocationInfo location{};
		KXScanOptions options{};
		options.size = sizeof options;
		options.flags = KX_SCAN_ALL;
		options.text = text_.data();
		options.textCapacity = static_cast<int32_t>(text_.size());
		KXScanReport report{};
		report.size = sizeof report;
		Outcome out;
		out.ret = ProcessExtended(handle_, f.data, f.cols, f.rows, 1, 1, &result, &location, &options, &report);
		out.textLength = report.textLength;
		out.step = report.step;
		if (report.textWritten)
			out.text.assign(text_.data(), static_cast<size_t>(report.textLength));
		count(out, result);
		return out;
	}

	void classify(const cv::Mat& f)
	{
		int32_t cls = -1;
		Beta1thInfo info{};
		info.needPicture = 1;
		info.cloudPicture = graphPicture_.data();
		GraphClassifyProcess(handle_, f.data, f.cols, f.rows, 1, 1, &cls, &info);
	}

	long found = 0, decoded = 0;

private:
	void count(Outcome& out, const CodeInfoResult& result)
	{
		out.codeFound = result.codeFound;
		found += out.ret == 0;
		decoded += result.deCodeResultLen > 0;
	}

	KXScanCodeHandle handle_;
	std::vector<uint8_t> picture_ = std::vector<uint8_t>(149020);
	std::vector<uint8_t> graphPicture_ = std::vector<uint8_t>(413950);
	std::vector<char> text_ = std::vector<char>(8192);
};

} // namespace

int main(int argc, char** argv)
{
	std::vector<std::string> args(argv + 1, argv + argc);
	const bool abortFrameOnly = std::find(args.begin(), args.end(), "--abort-frame") != args.end();
	args.erase(std::remove(args.begin(), args.end(), "--abort-frame"), args.end());
	const long calls = args.size() > 0 ? atol(args[0].c_str()) : 10000;
	const long checkpoint = args.size() > 1 ? atol(args[1].c_str()) : 1000;
	if (calls < 1 || checkpoint < 1 || checkpoint > calls) {
		fprintf(stderr, "usage: %s [calls] [checkpoint <= calls] [--abort-frame]\n", argv[0]);
		return 2;
	}
	KXLogSetSink(KX_LOG_SINK_NONE, nullptr);
	cv::setNumThreads(1);
	const cv::Mat abortFrame = kxsoak::AbortFrame();
	const std::vector<cv::Mat> frames = abortFrameOnly ? std::vector<cv::Mat>{} : kxsoak::Frames();

	KXScanCodeHandle handle = nullptr;
	if (Init(&handle) != 0) {
		fprintf(stderr,
		        "Init failed: are the CPU adapter and the models staged beside the library (KXScanCode/vendor)?\n");
		DeInit(handle);
		return 1;
	}
	Caller caller(handle);
	const Outcome first = caller.extended(abortFrame);
	long rssCheckpoint = 0, changed = 0;
	const auto start = std::chrono::steady_clock::now();
	for (long i = 1; i <= calls; ++i) {
		if (abortFrameOnly || i % 5 == 0) {
			changed += !(caller.extended(abortFrame) == first);
		} else {
			const cv::Mat& f = frames[static_cast<size_t>(i) % frames.size()];
			if (i % 2)
				caller.process(f, i % 3 != 0, i % 7 == 0);
			else
				caller.extended(f);
			if (i % 10 == 1) // the other entry point now and then
				caller.classify(f);
		}
		if (i == checkpoint)
			rssCheckpoint = ResidentKiB();
		if (i % 1000 == 0)
			fprintf(stderr, "%ld calls, resident %ld KiB\n", i, ResidentKiB());
	}
	const long rssEnd = ResidentKiB();
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	DeInit(handle);

	const long growth = rssEnd - rssCheckpoint;
	printf("%ld calls (%s) in %.1f s (%.1f ms each): %ld found a code, %ld decoded\n", calls,
	       abortFrameOnly ? "ProcessExtended on the assertion frame" : "Process and ProcessExtended on varied frames",
	       seconds, 1000.0 * seconds / static_cast<double>(calls), caller.found, caller.decoded);
	printf(
		"the assertion frame: ProcessExtended returns %d, codeFound %d, step %d, text length %d; %ld calls returned otherwise\n",
		first.ret, first.codeFound, first.step, first.textLength, changed);
	printf("resident after %ld calls: %ld KiB; after %ld: %ld KiB; difference %ld KiB\n", checkpoint, rssCheckpoint,
	       calls, rssEnd, growth);
	if (changed > 0)
		return 1;
	if (!kResidentChecked) {
		printf("resident memory not judged under a sanitizer\n");
		return 0;
	}
	return growth < 1024 ? 0 : 1;
}
