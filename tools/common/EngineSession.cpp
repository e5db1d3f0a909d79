// SPDX-License-Identifier: Apache-2.0
#include "tools/common/EngineSession.h"

#include "client/InitFailure.h"
#include "client/StdoutDiverted.h"
#include "tools/common/Base64Text.h"

#include "KXHostPlatform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kxtools {

namespace {

// The engine writes a Base64 picture of at most 550 x 550 pixels.
constexpr size_t kPictureTextCapacity = 413950;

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

ScanOutcome EngineSession::Scan(const cv::Mat& gray, ScanMode mode, const StreamStep* stream) const
{
	ScanOutcome out;
	if (gray.empty() || gray.type() != CV_8UC1 || !gray.isContinuous())
		return out;
	static_cast<FrameResult&>(out) = ScanFrame(handle_, gray.data, gray.cols, gray.rows, mode, stream,
	                                              verbose_ ? Printed::ToStderr : Printed::Nowhere);
	out.region = ParseLocation(Bytes(out.location.qrCodeDetectResult, out.location.qrCodeDetectResultLen));
	return out;
}

ScanOutcome EngineSession::ScanWith(const cv::Mat& gray, const KXScanOptions& options, KXScanReport& report) const
{
	ScanOutcome out;
	if (gray.empty() || gray.type() != CV_8UC1 || !gray.isContinuous())
		return out;
	static_cast<FrameResult&>(out) = ScanFrameWith(handle_, gray.data, gray.cols, gray.rows, options, report,
	                                                  verbose_ ? Printed::ToStderr : Printed::Nowhere);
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

} // namespace kxtools
