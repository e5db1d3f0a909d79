// SPDX-License-Identifier: Apache-2.0
#include "engine/extended/ExtendedRecords.h"

#include "foundation/Log.h"
#include "platform/SecureCopy.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace kx {

namespace {

// A tracked crop wider than this many boxes on every side is no longer a look where the code was.
constexpr float kMaxTrackMargin = 4.0f;

constexpr uint32_t kKnownFlags = KX_SCAN_ALL | KX_SCAN_EVERY_CODE | KX_SCAN_LARGE_CODES | KX_SCAN_HARD_CASES |
                                 KX_SCAN_STREAM | KX_SCAN_STREAM_RESET | KX_SCAN_SCENE_CHANGED;

// Version 2 of the records: room for every code, and its count.
bool IsVersion2(const KXScanOptions* options)
{
	return options && options->size >= KX_SCAN_OPTIONS_V2_SIZE;
}

bool IsVersion2(const KXScanReport* report)
{
	return report && report->size >= KX_SCAN_REPORT_V2_SIZE;
}

bool IsVersion3(const KXScanOptions* options)
{
	return options && options->size >= KX_SCAN_OPTIONS_V3_SIZE;
}

bool IsVersion3(const KXScanReport* report)
{
	return report && report->size >= KX_SCAN_REPORT_V3_SIZE;
}

// The stream's flags without the stream, or settings no stream can have.
bool StreamOptionsBad(const KXScanOptions* options)
{
	if (!(options->flags & KX_SCAN_STREAM) && (options->flags & (KX_SCAN_STREAM_RESET | KX_SCAN_SCENE_CHANGED)))
		return true;
	return IsVersion3(options) && (options->redetectFrames < 0 || !(options->trackMargin >= 0.0f) ||
	                               options->trackMargin > kMaxTrackMargin);
}

int32_t Clamped(size_t n)
{
	return n <= size_t(INT32_MAX) ? int32_t(n) : INT32_MAX;
}

void CopyFormat(const std::string& format, char (&out)[24])
{
	memset(out, 0, sizeof out);
	memcpy(out, format.data(), std::min(format.size(), sizeof out - 1));
}

void DeliverText(const RegionRead& read, const KXScanOptions* options, KXScanReport* report)
{
	const size_t length = read.text.size();
	bool written = false;
	if (options && options->text && length > 0 && length <= size_t(options->textCapacity))
		written = memcpy_s(options->text, size_t(options->textCapacity), read.text.data(), length) == 0;
	if (!report)
		return;
	report->textLength = Clamped(length);
	report->textWritten = written ? 1 : 0;
	report->step = read.step;
	CopyFormat(read.format, report->format);
}

// One entry, with its text where the text buffer still has room; used grows by what it took.
void WriteCode(const FrameCode& code, const KXScanOptions& options, KXFrameCode& entry, size_t& used)
{
	memset(&entry, 0, sizeof entry);
	const size_t length = code.read.text.size();
	const size_t capacity = size_t(options.codeTextCapacity);
	entry.textLength = Clamped(length);
	entry.textOffset = -1;
	if (options.codeText && used + length <= capacity &&
	    memcpy_s(options.codeText + used, capacity - used, code.read.text.data(), length) == 0) {
		entry.textOffset = Clamped(used);
		entry.textWritten = 1;
		used += length;
	}
	entry.codeType = code.codeType;
	entry.step = code.read.step;
	entry.region = code.region;
	entry.flags = code.flags | (code.read.mirrored ? uint32_t(KX_CODE_MIRRORED) : 0u);
	for (int i = 0; i < 4; ++i) {
		entry.corners[2 * i] = code.read.corners[i].x;
		entry.corners[2 * i + 1] = code.read.corners[i].y;
	}
	CopyFormat(code.read.format, entry.format);
}

void DeliverCodes(const ScanOutcome& outcome, const KXScanOptions* options, KXScanReport* report)
{
	const bool room = IsVersion2(options) && options->codes;
	int32_t written = 0;
	size_t used = 0, needed = 0;
	for (const FrameCode& code : outcome.codes) {
		needed += code.read.text.size();
		if (room && written < options->codeCapacity)
			WriteCode(code, *options, options->codes[written++], used);
	}
	if (!IsVersion2(report))
		return;
	report->codeCount = Clamped(outcome.codes.size());
	report->codesWritten = written;
	report->codeTextLength = Clamped(needed);
	report->regionCount = outcome.regionCount;
	report->regionsDecoded = outcome.regionsDecoded;
	if (!IsVersion3(report))
		return;
	report->tracked = outcome.stream.tracked ? 1 : 0;
	report->repeat = outcome.stream.repeat ? 1 : 0;
	report->streamFrames = outcome.stream.frames <= INT32_MAX ? int32_t(outcome.stream.frames) : INT32_MAX;
	report->framesSinceDetection = outcome.stream.framesSinceDetection;
	if (report->size < KX_SCAN_REPORT_V4_SIZE)
		return;
	report->motionBlur = outcome.stream.motionBlur;
	report->blurSkipped = outcome.stream.blurSkipped ? 1 : 0;
}

} // namespace

bool ExtendedRecordsValid(const KXScanOptions* options, const KXScanReport* report)
{
	const bool optionsBad = options && (options->size < KX_SCAN_OPTIONS_V1_SIZE || options->textCapacity < 0 ||
	                                    (IsVersion2(options) &&
	                                     (options->codeCapacity < 0 || options->codeTextCapacity < 0)) ||
	                                    StreamOptionsBad(options));
	if (optionsBad) {
		KX_LOGE("ProcessExtended options are Err.");
		return false;
	}
	if (report && report->size < KX_SCAN_REPORT_V1_SIZE) {
		KX_LOGE("ProcessExtended report is Err.");
		return false;
	}
	return true;
}

ScanRequest RequestOf(const KXScanOptions* options)
{
	ScanRequest request;
	if (!options)
		return request;
	request.flags = options->flags & kKnownFlags;
	if (IsVersion2(options) && options->maxRegions > 0)
		request.maxRegions = options->maxRegions;
	if (IsVersion2(options) && options->retryBudgetMs != 0)
		request.retryBudgetMs = options->retryBudgetMs;
	if (IsVersion3(options)) {
		request.streamId = options->streamId;
		if (options->redetectFrames > 0)
			request.redetectFrames = options->redetectFrames;
		if (options->trackMargin > 0.0f)
			request.trackMargin = options->trackMargin;
	}
	return request;
}

void Deliver(const ScanOutcome& outcome, const KXScanOptions* options, KXScanReport* report)
{
	DeliverText(outcome.primary, options, report);
	DeliverCodes(outcome, options, report);
}

} // namespace kx
