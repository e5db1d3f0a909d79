// SPDX-License-Identifier: Apache-2.0
#include "engine/extended/ExtendedRecords.h"

#include "engine/extended/RecordVersion.h"

#include "foundation/Log.h"
#include "platform/SecureCopy.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

namespace kx {

namespace {

// A tracked crop wider than this many boxes on every side is no longer a look where the code was.
constexpr float kMaxTrackMargin = 4.0f;

// Bits outside this set are dropped by AppliedFlags, so an unknown flag reaches neither the
// request nor the report's appliedFlags.
constexpr uint32_t kKnownFlags = KX_SCAN_ALL | KX_SCAN_EVERY_CODE | KX_SCAN_LARGE_CODES | KX_SCAN_HARD_CASES
                                 | KX_SCAN_STREAM | KX_SCAN_STREAM_RESET | KX_SCAN_SCENE_CHANGED | KX_SCAN_SMALL_CODES;

uint32_t AppliedFlags(const KXScanOptions* options)
{
	return options ? options->flags & kKnownFlags : 0;
}

// The stream's flags without the stream, or settings no stream can have.
bool StreamOptionsBad(const KXScanOptions* options)
{
	if (!(options->flags & KX_SCAN_STREAM) && (options->flags & (KX_SCAN_STREAM_RESET | KX_SCAN_SCENE_CHANGED)))
		return true;
	// The margin is tested as !(x >= 0) so that NaN, which fails every comparison, is refused
	// together with the negative values.
	return VersionOf(options) >= 3
	       && (options->redetectFrames < 0 || !(options->trackMargin >= 0.0f)
	           || options->trackMargin > kMaxTrackMargin);
}

int32_t Clamped(size_t n)
{
	return n <= size_t(INT32_MAX) ? int32_t(n) : INT32_MAX;
}

// Zeroing first and copying at most 23 characters keeps the field terminated; a longer name is
// cut.
void CopyFormat(const std::string& format, char (&out)[24])
{
	memset(out, 0, sizeof out);
	memcpy(out, format.data(), std::min(format.size(), sizeof out - 1));
}

void DeliverText(const RegionRead& read, const KXScanOptions* options, KXScanReport* report)
{
	const size_t length = read.text.size();
	bool written = false;
	// All or nothing: a text longer than the buffer is not cut, and textLength still gives its
	// full size. No terminator is added, so 10 bytes fit a capacity of 10.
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
	// A text that does not fit leaves used as it was, so a shorter one after it may still go in:
	// with a capacity of 10, texts of 6, 7 and 4 bytes get the offsets 0, -1 and 6. The cast needs
	// a capacity that is not negative, which ExtendedRecordsValid checks.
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
	// WriteEntry copies the record as raw bytes, so padding and the fields left unset for older
	// options must be zero.
	memset(&entry, 0, sizeof entry);
	entry.textLength = Clamped(code.read.text.size());
	entry.textOffset = Append(code.read.text, options.codeText, options.codeTextCapacity, used.text);
	entry.textWritten = entry.textOffset >= 0 ? 1 : 0;
	entry.codeType = code.codeType;
	entry.step = code.read.step;
	entry.region = code.region;
	entry.flags = code.flags | (code.read.mirrored ? uint32_t(KX_CODE_MIRRORED) : 0u);
	// Each corner takes two places, x before y: corner 2 goes to corners[4] and corners[5].
	for (int i = 0; i < 4; ++i) {
		entry.corners[2 * i] = code.read.corners[i].x;
		entry.corners[2 * i + 1] = code.read.corners[i].y;
	}
	CopyFormat(code.read.format, entry.format);
	// Options before version 4 have no bytes buffer to read, so the entry leaves here with its ECI
	// flag unset and its bytes fields zero.
	if (VersionOf(&options) < 4)
		return entry;
	entry.flags |= code.read.eci ? KX_CODE_ECI : 0;
	entry.bytesLength = Clamped(code.read.bytes.size());
	entry.bytesOffset = Append(code.read.bytes, options.codeBytes, options.codeBytesCapacity, used.bytes);
	entry.bytesWritten = entry.bytesOffset >= 0 ? 1 : 0;
	entry.content = code.read.content;
	return entry;
}

// The caller's entries lie the stride apart: shorter than this library's record (an older
// caller's, or the first version asked for), only their own bytes are written; longer (a later
// version's), the bytes beyond ours stay as they are.
void WriteEntry(const KXFrameCode& entry, const KXScanOptions& options, int32_t index)
{
	// The address is reckoned in bytes, because indexing codes directly would step by this
	// library's record size instead of the caller's stride.
	const size_t stride = CodeStride(options);
	memcpy_s(reinterpret_cast<char*>(options.codes) + size_t(index) * stride, stride, &entry,
	         std::min(stride, sizeof entry));
}

void DeliverCodes(const ScanOutcome& outcome, const KXScanOptions* options, KXScanReport* report)
{
	// Options may be null here; the version test has to fail for them before codes is touched.
	const bool room = VersionOf(options) >= 2 && options->codes;
	int32_t written = 0;
	Used used;
	size_t needed = 0, bytesNeeded = 0;
	// The totals run over every code, including those without an entry, so that the caller can
	// learn how large its buffers need to be.
	for (const FrameCode& code : outcome.codes) {
		needed += code.read.text.size();
		bytesNeeded += code.read.bytes.size();
		if (room && written < options->codeCapacity)
			WriteEntry(EntryOf(code, *options, used), *options, written++);
	}
	// Each version adds fields after those of the one before, so the first version the report does
	// not reach ends the writing.
	if (VersionOf(report) < 2)
		return;
	report->codeCount = Clamped(outcome.codes.size());
	report->codesWritten = written;
	report->codeTextLength = Clamped(needed);
	report->regionCount = outcome.regionCount;
	report->regionsDecoded = outcome.regionsDecoded;
	if (VersionOf(report) < 3)
		return;
	report->tracked = outcome.stream.tracked ? 1 : 0;
	report->repeat = outcome.stream.repeat ? 1 : 0;
	report->streamFrames = outcome.stream.frames <= INT32_MAX ? int32_t(outcome.stream.frames) : INT32_MAX;
	report->framesSinceDetection = outcome.stream.framesSinceDetection;
	if (VersionOf(report) < 4)
		return;
	report->motionBlur = outcome.stream.motionBlur;
	report->blurSkipped = outcome.stream.blurSkipped ? 1 : 0;
	if (VersionOf(report) < 5)
		return;
	report->codeBytesLength = VersionOf(options) >= 4 ? Clamped(bytesNeeded) : 0;
	if (VersionOf(report) >= 6)
		report->detectorPasses = outcome.detectorPasses;
}

} // namespace

bool ExtendedRecordsValid(const KXScanOptions* options, const KXScanReport* report)
{
	// The version is tested first, so that the later fields are looked at only in a record that
	// has them. Negative capacities must be refused here because the copies cast them to size_t,
	// where they would become huge; a stride of zero would put every entry at the same address.
	// Null options pass.
	const bool optionsBad =
		options
		&& (VersionOf(options) < 1 || options->textCapacity < 0
	        || (VersionOf(options) >= 2 && (options->codeCapacity < 0 || options->codeTextCapacity < 0))
	        || (VersionOf(options) >= 4 && options->codeBytesCapacity < 0) || StreamOptionsBad(options)
	        || CodeStride(*options) == 0);
	if (optionsBad) {
		KX_LOGE("ProcessExtended options are Err.");
		return false;
	}
	if (report && VersionOf(report) < 1) {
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
	request.flags = AppliedFlags(options);
	// A limit of zero or less counts as not given: the small-codes option then brings its own
	// default, and otherwise the request keeps the one it was made with.
	if (VersionOf(options) >= 2 && options->maxRegions > 0)
		request.maxRegions = options->maxRegions;
	else if (request.has(KX_SCAN_SMALL_CODES))
		request.maxRegions = KX_DEFAULT_SMALL_CODES_MAX_REGIONS;
	// Only zero means not given. A negative budget goes through, and ExtendedDecode::requestFor
	// then takes the recover, large-codes and hard-case flags from the regions after the first.
	if (VersionOf(options) >= 2 && options->retryBudgetMs != 0)
		request.retryBudgetMs = options->retryBudgetMs;
	if (VersionOf(options) >= 3) {
		request.streamId = options->streamId;
		if (options->redetectFrames > 0)
			request.redetectFrames = options->redetectFrames;
		if (options->trackMargin > 0.0f)
			request.trackMargin = options->trackMargin;
	}
	if (VersionOf(options) >= 5 && options->smallCodesBudgetMs != 0)
		request.smallCodesBudgetMs = options->smallCodesBudgetMs;
	return request;
}

void Deliver(const ScanOutcome& outcome, const KXScanOptions* options, KXScanReport* report)
{
	DeliverText(outcome.primary, options, report);
	DeliverCodes(outcome, options, report);
	if (VersionOf(report) >= 5)
		report->appliedFlags = AppliedFlags(options);
}

void DeliverRefusal(KXScanReport* report)
{
	// The size is compared directly because a report can be refused for its version being below 1;
	// step is written whenever the record reaches past it.
	if (report && report->size >= offsetof(KXScanReport, step) + sizeof report->step)
		report->step = KX_STEP_NONE;
	if (VersionOf(report) >= 5)
		report->appliedFlags = 0;
}

} // namespace kx
