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

// Version 4 of the options, 5 of the report: each code's bytes beside its text.
bool IsVersion4(const KXScanOptions* options)
{
	return options && options->size >= KX_SCAN_OPTIONS_V4_SIZE;
}

// Bytes from one entry at options.codes to the next: the entry's version follows the options'.
size_t EntrySize(const KXScanOptions& options)
{
	return IsVersion4(&options) ? KX_FRAME_CODE_V2_SIZE : KX_FRAME_CODE_V1_SIZE;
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

// Appends data to a caller's buffer when it still has room; the offset it went to, or -1.
int32_t Append(const std::string& data, void* buffer, int32_t capacity, size_t& used)
{
	if (!buffer || used + data.size() > size_t(capacity))
		return -1;
	if (memcpy_s(static_cast<char*>(buffer) + used, size_t(capacity) - used, data.data(), data.size()) != 0)
		return -1;
	used += data.size();
	return Clamped(used - data.size());
}

// What the buffers took so far.
struct Used
{
	size_t text = 0, bytes = 0;
};

// One entry, with its text and bytes where their buffers still have room.
KXFrameCode EntryOf(const FrameCode& code, const KXScanOptions& options, Used& used)
{
	KXFrameCode entry;
	memset(&entry, 0, sizeof entry);
	entry.textLength = Clamped(code.read.text.size());
	entry.textOffset = Append(code.read.text, options.codeText, options.codeTextCapacity, used.text);
	entry.textWritten = entry.textOffset >= 0 ? 1 : 0;
	entry.codeType = code.codeType;
	entry.step = code.read.step;
	entry.region = code.region;
	entry.flags = code.flags | (code.read.mirrored ? uint32_t(KX_CODE_MIRRORED) : 0u);
	for (int i = 0; i < 4; ++i) {
		entry.corners[2 * i] = code.read.corners[i].x;
		entry.corners[2 * i + 1] = code.read.corners[i].y;
	}
	CopyFormat(code.read.format, entry.format);
	if (!IsVersion4(&options))
		return entry;
	entry.flags |= code.read.eci ? KX_CODE_ECI : 0;
	entry.bytesLength = Clamped(code.read.bytes.size());
	entry.bytesOffset = Append(code.read.bytes, options.codeBytes, options.codeBytesCapacity, used.bytes);
	entry.bytesWritten = entry.bytesOffset >= 0 ? 1 : 0;
	entry.content = code.read.content;
	return entry;
}

// Only the bytes of the entry's version: an older caller's array holds shorter entries.
void WriteEntry(const KXFrameCode& entry, const KXScanOptions& options, int32_t index)
{
	const size_t size = EntrySize(options);
	memcpy_s(reinterpret_cast<char*>(options.codes) + size_t(index) * size, size, &entry, size);
}

void DeliverCodes(const ScanOutcome& outcome, const KXScanOptions* options, KXScanReport* report)
{
	const bool room = IsVersion2(options) && options->codes;
	int32_t written = 0;
	Used used;
	size_t needed = 0, bytesNeeded = 0;
	for (const FrameCode& code : outcome.codes) {
		needed += code.read.text.size();
		bytesNeeded += code.read.bytes.size();
		if (room && written < options->codeCapacity)
			WriteEntry(EntryOf(code, *options, used), *options, written++);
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
	if (report->size >= KX_SCAN_REPORT_V5_SIZE)
		report->codeBytesLength = IsVersion4(options) ? Clamped(bytesNeeded) : 0;
}

} // namespace

bool ExtendedRecordsValid(const KXScanOptions* options, const KXScanReport* report)
{
	const bool optionsBad = options && (options->size < KX_SCAN_OPTIONS_V1_SIZE || options->textCapacity < 0 ||
	                                    (IsVersion2(options) &&
	                                     (options->codeCapacity < 0 || options->codeTextCapacity < 0)) ||
	                                    (IsVersion4(options) && options->codeBytesCapacity < 0) ||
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
