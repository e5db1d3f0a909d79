// SPDX-License-Identifier: Apache-2.0
#include "tools/common/EngineSession.h"

#include "client/EngineCalls.h"
#include "client/InitFailure.h"
#include "client/StdoutDiverted.h"
#include "tools/common/Base64Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace kxtools {

namespace {

// The engine writes a Base64 picture of at most 550 x 550 pixels.
constexpr size_t kPictureTextCapacity = 413950;

// Taking the array by reference makes N its real size, to which the reported length is cut: a
// length of 300 for a 256-byte field yields 256 bytes.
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

// Quiet, the engine's log is watched (and otherwise dropped) for what a failed call says; verbose,
// it goes where KX_LOG says, so a watch would take it away.
std::unique_ptr<CallWatch> Watch(bool verbose)
{
	return verbose ? nullptr : std::make_unique<CallWatch>();
}

} // namespace

// Quiet, Init's printed lines (the models it read or could not open) and the adapter's own
// complaints on standard error are captured; verbose, they are shown on standard error.
EngineSession::EngineSession(bool verbose) : verbose_(verbose)
{
	std::string firstError, printed;
	{
		const auto watch = Watch(verbose);
		StdoutDiverted out(StdoutDiverted::ToCapture);
		StdoutDiverted err(verbose ? StdoutDiverted::ToStderr : StdoutDiverted::ToCapture, STDERR_FILENO);
		initResult_ = Init(&handle_);
		printed = err.finish();
		printed = out.finish() + printed;
		if (watch)
			firstError = watch->firstError();
	}
	if (verbose)
		std::fputs(printed.c_str(), stderr);
	if (initResult_ != 0)
		initFailure_ = DescribeInitFailure(initResult_, printed, firstError);
}

EngineSession::~EngineSession()
{
	// Runs even after a failed Init, because the handle is owed a DeInit whatever the result.
	DeInit(handle_);
}

std::string EngineSession::Why(const std::string& logged) const
{
	if (verbose_)
		return "the engine's log above says why";
	return logged.empty() ? "the engine logged no reason" : logged;
}

// The engine fills the location record (constantOne is always 1 there) of every frame it scanned,
// whether it found a code or not; a frame it refused, or failed on, leaves the record as it was.
ScanOutcome EngineSession::Scanned(FrameResult result, const std::string& logged) const
{
	ScanOutcome out;
	static_cast<FrameResult&>(out) = std::move(result);
	out.region = ParseLocation(Bytes(out.location.qrCodeDetectResult, out.location.qrCodeDetectResultLen));
	if (out.ret != 0 && out.location.constantOne != 1)
		out.refusal = Why(logged);
	return out;
}

ScanOutcome EngineSession::Scan(const cv::Mat& gray, ScanMode mode, const StreamStep* stream) const
{
	if (gray.empty() || gray.type() != CV_8UC1 || !gray.isContinuous())
		return {};
	const auto watch = Watch(verbose_);
	FrameResult result = ScanFrame(handle_, gray.data, gray.cols, gray.rows, mode, stream,
	                               verbose_ ? Printed::ToStderr : Printed::Nowhere);
	return Scanned(std::move(result), watch ? watch->lastError() : std::string());
}

ScanOutcome EngineSession::ScanWith(const cv::Mat& gray, const KXScanOptions& options, KXScanReport& report) const
{
	if (gray.empty() || gray.type() != CV_8UC1 || !gray.isContinuous())
		return {};
	const auto watch = Watch(verbose_);
	FrameResult result = ScanFrameWith(handle_, gray.data, gray.cols, gray.rows, options, report,
	                                   verbose_ ? Printed::ToStderr : Printed::Nowhere);
	return Scanned(std::move(result), watch ? watch->lastError() : std::string());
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
		const auto watch = Watch(verbose_);
		StdoutDiverted diverted(LogStream(verbose_));
		out.ret = GraphClassifyProcess(handle_, gray.data, gray.cols, gray.rows, 1, 1, &out.cls, &out.picture);
		if (out.ret != 0)
			out.error = Why(watch ? watch->lastError() : std::string());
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
