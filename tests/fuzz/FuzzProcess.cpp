// SPDX-License-Identifier: Apache-2.0
// Process and GraphClassifyProcess through the C functions, with fuzzed arguments and frames,
// over the scriptable adapter whose model outputs come from the same input: detector decoding,
// suppression, cropping, warping, super-resolution and decoding see arbitrary boxes and scores.
#include "FuzzInput.h"
#include "ProcessInput.h"

#include "KXScanCode.h"
#include "KXHostPlatform.h"
#include "testadapter/TestAdapter.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <cmath>
#include <vector>

namespace adapter = kxtest::adapter;
using namespace kxfuzz;

namespace {

KXScanCodeHandle gHandle = nullptr;
std::string gVendorDir;

void RemoveVendorDir()
{
	std::error_code ignored;
	std::filesystem::remove_all(gVendorDir, ignored);
}

// What the four models answer for one input.
struct Script
{
	// Per head, a run of cells holding one value (a crowd of candidates when it scores), zero elsewhere.
	struct Band
	{
		uint8_t value;
		int first, count;
	} bands[3] = {};
	struct Cell
	{
		int head;
		int index;
		uint8_t values[6];
	};
	std::vector<Cell> cells;
	std::vector<uint8_t> codeClass, graphClass, pattern;
};

Script ReadScript(FuzzInput& in)
{
	Script s;
	for (int head = 0; head < 3; ++head) {
		Script::Band& band = s.bands[head];
		band.value = in.Byte();
		band.first = in.U16() % (kHeadRows[head] * kHeadCols[head]);
		band.count = in.Byte() % (kMaxBand + 1);
	}
	int n = in.Byte() % (kMaxCells + 1);
	for (int i = 0; i < n; ++i) {
		Script::Cell c;
		c.head = in.Byte() % 3;
		c.index = in.U16() % (kHeadRows[c.head] * kHeadCols[c.head]);
		for (uint8_t& v : c.values)
			v = in.Byte();
		s.cells.push_back(c);
	}
	s.codeClass = in.Bytes(6);
	s.graphClass = in.Bytes(2);
	if (in.Byte() != 0)
		s.pattern = in.Bytes(16);
	return s;
}

void Install(const Script& s)
{
	adapter::SetOutputFunction("codeDetect", [s](const std::vector<uint8_t>&, int output, std::vector<uint8_t>& bytes) {
		if (output < 0 || output > 2)
			return;
		std::fill(bytes.begin(), bytes.end(), 0);
		const Script::Band& band = s.bands[output];
		const size_t first = static_cast<size_t>(band.first) * 6;
		std::fill(bytes.begin() + std::min(first, bytes.size()),
		          bytes.begin() + std::min(first + static_cast<size_t>(band.count) * 6, bytes.size()), band.value);
		for (const Script::Cell& c : s.cells) {
			size_t at = static_cast<size_t>(c.index) * 6;
			if (c.head == output && at + 6 <= bytes.size())
				memcpy(bytes.data() + at, c.values, 6);
		}
	});
	adapter::SetOutput("codeClassity", 0, s.codeClass);
	adapter::SetOutput("graphClassity", 0, s.graphClass);
	adapter::SetOutputFunction("superResolution", [s](const std::vector<uint8_t>& in, int, std::vector<uint8_t>& out) {
		if (s.pattern.empty()) {
			if (in.size() != 96 * 96 || out.size() != 192 * 192)
				return;
			cv::Mat src(96, 96, CV_8UC1, const_cast<uint8_t*>(in.data()));
			cv::Mat dst(192, 192, CV_8UC1, out.data());
			cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_LINEAR);
		} else {
			for (size_t i = 0; i < out.size(); ++i)
				out[i] = s.pattern[i % s.pattern.size()];
		}
	});
}

} // namespace

// A run frees a few megabytes of frames, tensors and region images: a quarantine of 32 MB still
// holds the last several runs' memory for use-after-free checks, while the default 256 MB makes
// every allocation touch fresh pages.
extern "C" const char* __asan_default_options()
{
	return "quarantine_size_mb=32";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	if (!getenv("KX_FUZZ_LOG"))
		KXLogSetSink(KX_LOG_SINK_NONE, nullptr);
	// One thread: OpenCV's pool handing every small resize to its workers and back costs more than
	// the work, and the sanitizers follow one thread best.
	cv::setNumThreads(1);
	std::string pattern = (std::filesystem::temp_directory_path() / "kx_fuzz_vendor_XXXXXX").string();
	std::vector<char> dir(pattern.begin(), pattern.end());
	dir.push_back('\0');
	if (!mkdtemp(dir.data()))
		abort();
	gVendorDir = dir.data();
	atexit(RemoveVendorDir);
	adapter::Reset();
	adapter::StageVendorRoot(gVendorDir, true);
	setenv("KX_VENDOR_ROOT", gVendorDir.c_str(), 1);
	if (Init(&gHandle) != 0)
		abort();
	return 0;
}

// The arguments of a ProcessExtended call.
struct ExtendedArgs
{
	uint16_t flags = 0, capacity = 0xFFFF, codeTextCapacity = 0xFFFF;
	uint8_t sizes = 0, codes = 0xFF, streamId = 0, margin = 0;
	int8_t maxRegions = 0, budget = 0, redetect = 0;
};

ExtendedArgs ReadExtended(FuzzInput& in)
{
	ExtendedArgs a;
	a.flags = in.U16();
	a.capacity = in.U16();
	a.sizes = in.Byte();
	a.codes = in.Byte();
	a.codeTextCapacity = in.U16();
	a.maxRegions = static_cast<int8_t>(in.Byte());
	a.budget = static_cast<int8_t>(in.Byte());
	a.streamId = in.Byte();
	a.redetect = static_cast<int8_t>(in.Byte());
	a.margin = in.Byte();
	return a;
}

uint32_t RecordSize(uint32_t whole, uint32_t second, uint32_t first, int choice)
{
	const uint32_t sizes[4] = {whole, whole - 1, second, first};
	return sizes[choice & 3];
}

// The entries' stride from the bits of the codes byte that do not count them: the plain one, longer
// ones, an odd one, and strides that are refused.
int32_t CodeStride(uint8_t codes)
{
	const int32_t strides[8] = {0, KX_FRAME_CODE_V1_SIZE, 96, KX_FRAME_CODE_V1_SIZE + 3, 200, 40, -1, 0};
	return codes == 0xFF ? 0 : strides[(codes >> 4) & 7];
}

// ProcessExtended on buffers of exactly their capacities (so that writing past one is caught),
// and what its report says checked against them.
void ScanExtended(const ExtendedArgs& a, const uint8_t* frameData, int32_t width, int32_t height, int32_t reserved1,
                  int32_t reserved2, CodeInfoResult& result, PointLocationInfo* where)
{
	std::vector<char> text(a.capacity == 0xFFFF ? 0 : a.capacity);
	std::vector<char> codeText(a.codeTextCapacity == 0xFFFF ? 0 : a.codeTextCapacity);
	const uint32_t optionsSize =
		RecordSize(sizeof(KXScanOptions), KX_SCAN_OPTIONS_V2_SIZE, KX_SCAN_OPTIONS_V1_SIZE, a.sizes);
	// Older options get first-version entries, that many bytes apart; later ones the stride's.
	const bool second = optionsSize >= KX_SCAN_OPTIONS_V4_SIZE;
	const int32_t stride = CodeStride(a.codes);
	const size_t strideBytes = size_t(std::max<int32_t>(stride, KX_FRAME_CODE_V1_SIZE));
	const size_t apart = !second ? KX_FRAME_CODE_V1_SIZE : stride == 0 ? sizeof(KXFrameCode) : strideBytes;
	const int32_t capacity = a.codes == 0xFF ? 0 : a.codes % 16;
	std::vector<unsigned char> codes(size_t(capacity) * apart);
	std::vector<uint8_t> codeBytes(codeText.size()); // the bytes get the texts' room
	KXScanOptions options{};
	options.size = optionsSize;
	options.flags = a.flags;
	options.text = a.capacity == 0xFFFF ? nullptr : text.data();
	options.textCapacity = a.capacity == 0xFFFF ? 0 : a.capacity;
	options.codes = a.codes == 0xFF ? nullptr : reinterpret_cast<KXFrameCode*>(codes.data());
	options.codeCapacity = capacity;
	options.codeStride = stride;
	options.codeText = a.codeTextCapacity == 0xFFFF ? nullptr : codeText.data();
	options.codeTextCapacity = a.codeTextCapacity == 0xFFFF ? 0 : a.codeTextCapacity;
	options.maxRegions = a.maxRegions;
	options.retryBudgetMs = a.budget;
	options.smallCodesBudgetMs = a.budget;
	options.streamId = a.streamId;
	options.redetectFrames = a.redetect;
	options.trackMargin = a.margin == 0xFF ? std::nanf("") : a.margin / 16.0f;
	options.codeBytes = a.codeTextCapacity == 0xFFFF ? nullptr : codeBytes.data();
	options.codeBytesCapacity = static_cast<int32_t>(codeBytes.size());
	KXScanReport report{};
	report.size = RecordSize(sizeof report, KX_SCAN_REPORT_V2_SIZE, KX_SCAN_REPORT_V1_SIZE, a.sizes >> 3);
	const bool withReport = !(a.sizes & kNoReport);
	const int32_t ret = ProcessExtended(gHandle, frameData, width, height, reserved1, reserved2, &result, where,
	                                    (a.sizes & kNoOptions) ? nullptr : &options, withReport ? &report : nullptr);
	if (ret != 0 || !withReport)
		return;
	if (report.textLength < 0 || (report.textWritten && report.textLength > a.capacity))
		abort();
	if (report.size < KX_SCAN_REPORT_V2_SIZE)
		return;
	if (report.codesWritten < 0 || report.codesWritten > options.codeCapacity || report.codeCount < report.codesWritten)
		abort();
	for (int i = 0; i < report.codesWritten && options.codes; ++i) {
		KXFrameCode c{};
		memcpy(&c, codes.data() + size_t(i) * apart, std::min(apart, sizeof c));
		if (c.textWritten && (c.textOffset < 0 || int64_t(c.textOffset) + c.textLength > options.codeTextCapacity))
			abort();
		if (second && c.bytesWritten
		    && (c.bytesOffset < 0 || int64_t(c.bytesOffset) + c.bytesLength > options.codeBytesCapacity))
			abort();
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	FuzzInput in(data, size);
	const uint8_t flags = in.Byte();
	int32_t width, height;
	if (flags & kTinySizes) {
		width = static_cast<int8_t>(in.Byte());
		height = static_cast<int8_t>(in.Byte());
	} else {
		width = 1 + in.U16() % kMaxWidth;
		height = 1 + in.U16() % kMaxHeight;
	}
	const int32_t reserved1 = static_cast<int8_t>(in.Byte());
	const int32_t reserved2 = static_cast<int8_t>(in.Byte());
	const int failEvery = in.Byte() % 4;
	ExtendedArgs ext;
	if (flags & kExtended)
		ext = ReadExtended(in);
	Install(ReadScript(in));
	if (flags & kFailRuns)
		adapter::FailRun("", failEvery);
	const size_t pixels = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
	// Exactly the frame's bytes on the heap, so that reading past them is caught.
	std::vector<uint8_t> frame = in.Tiled(pixels);
	const uint8_t* frameData = pixels ? frame.data() : reinterpret_cast<const uint8_t*>("");
	g_cancelRun.store((flags & kCancel) != 0);

	if (flags & kGraph) {
		int32_t cls = -7;
		static std::vector<uint8_t> picture(413950); // once: a heap block of exactly that size
		Beta1thInfo info{};
		info.needPicture = (flags & kPicture) ? 1 : 0;
		info.cloudPicture = (flags & kNullPicture) ? nullptr : picture.data();
		int32_t ret = GraphClassifyProcess(gHandle, frameData, width, height, reserved1, reserved2, &cls,
		                                   (flags & kLocation) ? &info : nullptr);
		if (ret == 0 && cls != 0 && cls != 1)
			abort();
	} else {
		CodeInfoResult result{};
		PointLocationInfo location{};
		static std::vector<uint8_t> picture(149020);
		location.cloudPictureFlag = (flags & kPicture) ? 1 : 0;
		location.cloudPicture = (flags & kNullPicture) ? nullptr : picture.data();
		PointLocationInfo* where = (flags & kLocation) ? &location : nullptr;
		if (flags & kExtended) {
			ScanExtended(ext, frameData, width, height, reserved1, reserved2, result, where);
		} else
			Process(gHandle, frameData, width, height, reserved1, reserved2, &result, where);
		if (result.deCodeResultLen < 0 || result.deCodeResultLen > static_cast<int32_t>(sizeof(result.deCodeResult)))
			abort();
		if (location.qrCodeDetectResultLen > sizeof(location.qrCodeDetectResult)
		    || location.codeTypeLen > sizeof(location.codeType))
			abort();
	}

	g_cancelRun.store(false);
	adapter::FailRun("", 0);
	adapter::ClearCalls();
	return 0;
}
