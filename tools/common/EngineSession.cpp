// SPDX-License-Identifier: Apache-2.0
#include "tools/common/EngineSession.h"

#include "tools/common/Base64Text.h"
#include "tools/common/InitFailure.h"
#include "tools/common/StdoutDiverted.h"

#include "KXHostPlatform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kxtools {

namespace {

// The engine writes a Base64 picture of at most 550 x 550 pixels.
constexpr size_t kPictureTextCapacity = 413950;
// More than any symbology zxing-cpp reads holds (an Aztec code: 3,832 digits).
constexpr size_t kFullTextCapacity = 16384;

template <size_t N>
std::string Bytes(const char (&field)[N], uint32_t len)
{
	return std::string(field, len < N ? len : N);
}

// Model loading reports each file it read on standard output, the tools' result stream; a model
// that failed to load is tried again by later calls.
StdoutDiverted::Target LogStream(bool verbose)
{
	return verbose ? StdoutDiverted::ToStderr : StdoutDiverted::ToNowhere;
}

void KeepFirstError(int priority, const char*, const char* message, void* user)
{
	auto* first = static_cast<std::string*>(user);
	if (priority >= 6 && first->empty())
		*first = message;
}

} // namespace

// Quiet, Init's printed lines (the models it read or could not open) and the adapter's own
// complaints on standard error are captured; verbose, they are shown on standard error.
EngineSession::EngineSession(bool verbose) : verbose_(verbose)
{
	std::string firstError, printed;
	if (!verbose)
		KXLogSetCallback(KeepFirstError, &firstError);
	{
		StdoutDiverted out(StdoutDiverted::ToCapture);
		StdoutDiverted err(verbose ? StdoutDiverted::ToStderr : StdoutDiverted::ToCapture, STDERR_FILENO);
		initResult_ = Init(&handle_);
		printed = err.finish();
		printed = out.finish() + printed;
	}
	if (verbose)
		std::fputs(printed.c_str(), stderr);
	else
		KXLogSetSink(KX_LOG_SINK_NONE, nullptr);
	if (initResult_ != 0)
		initFailure_ = DescribeInitFailure(initResult_, printed, firstError);
}

EngineSession::~EngineSession()
{
	DeInit(handle_);
}

namespace {

constexpr int kCodeCapacity = 64;

std::vector<FrameCodeOut> CodesOf(const std::vector<KXFrameCode>& entries, int written, const std::vector<char>& text)
{
	std::vector<FrameCodeOut> codes;
	for (int i = 0; i < written; ++i) {
		const KXFrameCode& e = entries[size_t(i)];
		FrameCodeOut c;
		if (e.textWritten)
			c.text.assign(text.data() + e.textOffset, size_t(e.textLength));
		c.format = FieldText(e.format, sizeof e.format);
		c.codeType = e.codeType;
		c.step = e.step;
		c.region = e.region;
		std::copy(e.corners, e.corners + 8, c.corners);
		c.repeat = (e.flags & KX_CODE_REPEAT) != 0;
		codes.push_back(c);
	}
	return codes;
}

uint32_t FlagsOf(ScanMode mode, const StreamStep* stream)
{
	uint32_t flags = mode == ScanMode::EveryCode ? KX_SCAN_ALL | KX_SCAN_EVERY_CODE | KX_SCAN_LARGE_CODES | KX_SCAN_HARD_CASES
	                                             : KX_SCAN_ALL;
	if (stream)
		flags |= KX_SCAN_STREAM | (stream->reset ? KX_SCAN_STREAM_RESET : 0);
	return flags;
}

// The room an extended scan writes into.
struct ExtendedRoom
{
	std::vector<char> text = std::vector<char>(kFullTextCapacity), codeText = std::vector<char>(kFullTextCapacity);
	std::vector<KXFrameCode> entries = std::vector<KXFrameCode>(kCodeCapacity);
	KXScanOptions options{};
	KXScanReport report{};

	ExtendedRoom(ScanMode mode, const StreamStep* stream)
	{
		options.size = sizeof options;
		options.flags = FlagsOf(mode, stream);
		options.text = text.data();
		options.textCapacity = static_cast<int32_t>(text.size());
		options.codes = entries.data();
		options.codeCapacity = static_cast<int32_t>(entries.size());
		options.codeText = codeText.data();
		options.codeTextCapacity = static_cast<int32_t>(codeText.size());
		options.streamId = stream ? stream->id : 0;
		report.size = sizeof report;
	}

	void readInto(ScanOutcome& out) const
	{
		out.extended = true;
		out.step = report.step;
		out.format = FieldText(report.format, sizeof report.format);
		if (report.textWritten)
			out.text.assign(text.data(), static_cast<size_t>(report.textLength));
		out.codes = CodesOf(entries, report.codesWritten, codeText);
		out.codeCount = report.codeCount;
		out.stream = (options.flags & KX_SCAN_STREAM) != 0;
		out.tracked = report.tracked != 0;
		out.repeat = report.repeat != 0;
		out.streamFrames = report.streamFrames;
		out.framesSinceDetection = report.framesSinceDetection;
	}
};

} // namespace

ScanOutcome EngineSession::Scan(const cv::Mat& gray, ScanMode mode, const StreamStep* stream) const
{
	ScanOutcome out;
	if (gray.empty() || gray.type() != CV_8UC1 || !gray.isContinuous())
		return out;
	if (mode == ScanMode::Process && !stream) {
		{
			StdoutDiverted diverted(LogStream(verbose_));
			out.ret = Process(handle_, gray.data, gray.cols, gray.rows, 1, 1, &out.code, &out.location);
		}
		const int32_t len = out.code.deCodeResultLen;
		if (len > 0 && len <= static_cast<int32_t>(sizeof(out.code.deCodeResult)))
			out.text.assign(out.code.deCodeResult, static_cast<size_t>(len));
	} else {
		ExtendedRoom room(mode, stream);
		{
			StdoutDiverted diverted(LogStream(verbose_));
			out.ret = ProcessExtended(handle_, gray.data, gray.cols, gray.rows, 1, 1, &out.code, &out.location,
			                          &room.options, &room.report);
		}
		room.readInto(out);
	}
	out.region = ParseLocation(Bytes(out.location.qrCodeDetectResult, out.location.qrCodeDetectResultLen));
	return out;
}

ClassOutcome EngineSession::Classify(const cv::Mat& gray, bool wantPicture) const
{
	ClassOutcome out;
	if (gray.empty() || gray.type() != CV_8UC1 || !gray.isContinuous())
		return out;
	std::vector<uint8_t> text(wantPicture ? kPictureTextCapacity : 0, 0);
	out.picture.needPicture = wantPicture ? 1 : 0;
	out.picture.cloudPicture = wantPicture ? text.data() : nullptr;
	{
		StdoutDiverted diverted(LogStream(verbose_));
		out.ret = GraphClassifyProcess(handle_, gray.data, gray.cols, gray.rows, 1, 1, &out.cls, &out.picture);
	}
	out.picture.cloudPicture = nullptr;
	const int w = out.picture.pictureWidth, h = out.picture.pictureHeight;
	if (wantPicture && w > 0 && h > 0 && w <= 550 && h <= 550) {
		const size_t len = Base64TextLength(static_cast<size_t>(w) * static_cast<size_t>(h));
		const std::vector<uint8_t> pixels = Base64Decode(text.data(), len < text.size() ? len : text.size());
		if (pixels.size() == static_cast<size_t>(w) * static_cast<size_t>(h))
			out.exported = cv::Mat(h, w, CV_8UC1, const_cast<uint8_t*>(pixels.data())).clone();
	}
	return out;
}

Region ParseLocation(const std::string& text)
{
	Region r;
	std::sscanf(text.c_str(), "score:%*d,coordinatex:%d,coordinatey:%d,width:%d,height:%d,superwidth:%d,superheight:%d,category:%d",
	            &r.x, &r.y, &r.width, &r.height, &r.superWidth, &r.superHeight, &r.category);
	return r;
}

std::string FieldText(const char* field, size_t capacity)
{
	return std::string(field, strnlen(field, capacity));
}

std::string StepName(int32_t step)
{
	static const char* const names[] = {"pipeline",   "othercode", "noncode",    "unrectified", "enlarged-2x",
	                                    "enlarged-3x", "half-scale", "smoothed", "grown-crop",  "whole-frame",
	                                    "contrast",    "contrast-2x", "combined"};
	if (step >= 0 && step < static_cast<int32_t>(sizeof names / sizeof names[0]))
		return names[step];
	return "none";
}

std::string CodeTypeName(int type)
{
	static const char* const names[] = {"qrcode", "alipayroundcode", "wechatroundcode", "othercode", "noncode", "reserve"};
	return type >= 0 && type < 6 ? names[type] : "type " + std::to_string(type);
}

} // namespace kxtools
