// SPDX-License-Identifier: Apache-2.0
#include "client/FrameResult.h"

#include "client/StdoutDiverted.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kxtools {

namespace {

// More than any symbology zxing-cpp reads holds (an Aztec code: 3,832 digits).
constexpr size_t kFullTextCapacity = 16384;

// More than the regions the small-codes option decodes, and the whole frame's codes after them.
constexpr int kCodeCapacity = 256;

// The entry at index, as far as the options' version made it (older entries are shorter).
KXFrameCode EntryAt(const KXScanOptions& options, int index)
{
	// The caller's array is packed at the entry size of its options version, so this size is the
	// stride. Stepping by sizeof(KXFrameCode) through an array of older entries would read from
	// the wrong offsets. Fields an older entry lacks stay zero.
	const size_t size = options.size >= KX_SCAN_OPTIONS_V4_SIZE ? sizeof(KXFrameCode) : KX_FRAME_CODE_V1_SIZE;
	KXFrameCode e{};
	memcpy(&e, reinterpret_cast<const char*>(options.codes) + size_t(index) * size, size);
	return e;
}

std::vector<FrameCodeOut> CodesOf(const KXScanOptions& options, int written)
{
	// The size is tested first because older options end before codeBytes, and reading the pointer
	// there would go past the caller's record.
	const bool bytes = options.size >= KX_SCAN_OPTIONS_V4_SIZE && options.codeBytes;
	std::vector<FrameCodeOut> codes;
	for (int i = 0; i < written; ++i) {
		const KXFrameCode e = EntryAt(options, i);
		FrameCodeOut c;
		// All texts share one buffer, and each entry marks its part by offset and length. A code
		// whose text was not written is still listed, with an empty text.
		if (e.textWritten)
			c.text.assign(options.codeText + e.textOffset, size_t(e.textLength));
		if (bytes && e.bytesWritten)
			c.bytes.assign(reinterpret_cast<const char*>(options.codeBytes) + e.bytesOffset, size_t(e.bytesLength));
		c.content = e.content;
		c.eci = (e.flags & KX_CODE_ECI) != 0;
		c.format = FieldText(e.format, sizeof e.format);
		c.codeType = e.codeType;
		c.step = e.step;
		c.region = e.region;
		std::copy(e.corners, e.corners + 8, c.corners);
		c.repeat = (e.flags & KX_CODE_REPEAT) != 0;
		c.mirrored = (e.flags & KX_CODE_MIRRORED) != 0;
		codes.push_back(c);
	}
	return codes;
}

uint32_t FlagsOf(ScanMode mode, const StreamStep* stream)
{
	uint32_t flags = mode == ScanMode::EveryCode ? KX_SCAN_ALL | KX_SCAN_EVERY_CODE | KX_SCAN_LARGE_CODES
	                                                   | KX_SCAN_HARD_CASES | KX_SCAN_SMALL_CODES
	                                             : KX_SCAN_ALL;
	// The reset and scene flags are set only along with KX_SCAN_STREAM; without a stream step
	// neither is sent.
	if (stream)
		flags |= KX_SCAN_STREAM | (stream->reset ? KX_SCAN_STREAM_RESET : 0)
		         | (stream->sceneChanged ? KX_SCAN_SCENE_CHANGED : 0);
	return flags;
}

std::unique_ptr<StdoutDiverted> Diverted(Printed printed)
{
	// A null pointer means nothing is diverted. Callers hold the result in an inner block around
	// the engine call alone, so the diversion does not extend over the reading of the records.
	if (printed == Printed::Untouched)
		return nullptr;
	return std::make_unique<StdoutDiverted>(printed == Printed::ToStderr ? StdoutDiverted::ToStderr
	                                                                     : StdoutDiverted::ToNowhere);
}

} // namespace

ExtendedRoom::ExtendedRoom(ScanMode mode, const StreamStep* stream)
	: text(kFullTextCapacity), codeText(kFullTextCapacity), codeBytes(kFullTextCapacity), entries(kCodeCapacity)
{
	// The full size declares the newest layout this code was built with, and EntryAt later picks
	// its stride from the same field.
	options.size = sizeof options;
	options.flags = FlagsOf(mode, stream);
	// The options keep raw pointers into the vectors, so resizing one of them afterwards would
	// leave its pointer and capacity stale.
	options.text = text.data();
	options.textCapacity = static_cast<int32_t>(text.size());
	options.codes = entries.data();
	options.codeCapacity = static_cast<int32_t>(entries.size());
	options.codeText = codeText.data();
	options.codeTextCapacity = static_cast<int32_t>(codeText.size());
	options.codeBytes = codeBytes.data();
	options.codeBytesCapacity = static_cast<int32_t>(codeBytes.size());
	options.streamId = stream ? stream->id : 0;
	report.size = sizeof report;
}

void ReadExtendedRecords(const KXScanOptions& options, const KXScanReport& report, FrameResult& out)
{
	out.extended = true;
	out.step = report.step;
	out.format = FieldText(report.format, sizeof report.format);
	// When the report says the text was not written, text stays empty and decoded() is false.
	if (options.text && report.textWritten)
		out.text.assign(options.text, static_cast<size_t>(report.textLength));
	// The count is capped at the caller's capacity, so no entry beyond the array is read. With 300
	// reported and room for 256, 256 are copied.
	if (options.size >= KX_SCAN_OPTIONS_V2_SIZE && options.codes && options.codeText)
		out.codes = CodesOf(options, std::min(report.codesWritten, options.codeCapacity));
	out.codeCount = report.codeCount;
	out.regionCount = report.regionCount;
	out.smallCodes = (options.flags & KX_SCAN_SMALL_CODES) != 0;
	if (report.size >= KX_SCAN_REPORT_V6_SIZE)
		out.detectorPasses = report.detectorPasses;
	// Stream fields need version 3 of both records as well as the flag; otherwise they keep their
	// defaults.
	out.stream = options.size >= KX_SCAN_OPTIONS_V3_SIZE && report.size >= KX_SCAN_REPORT_V3_SIZE
	             && (options.flags & KX_SCAN_STREAM) != 0;
	if (!out.stream)
		return;
	out.tracked = report.tracked != 0;
	out.repeat = report.repeat != 0;
	out.streamFrames = report.streamFrames;
	out.framesSinceDetection = report.framesSinceDetection;
	// A version 3 report ends before the blur fields, which then stay 0 and false.
	if (report.size < KX_SCAN_REPORT_V4_SIZE)
		return;
	out.motionBlur = report.motionBlur;
	out.blurSkipped = report.blurSkipped != 0;
}

FrameResult ScanFrameWith(KXScanCodeHandle handle, const uint8_t* gray, int32_t width, int32_t height,
                          const KXScanOptions& options, KXScanReport& report, Printed printed)
{
	FrameResult out;
	{
		const auto diverted = Diverted(printed);
		out.ret = ProcessExtended(handle, gray, width, height, 1, 1, &out.code, &out.location, &options, &report);
	}
	// The records are read whatever the call returned, so the caller must pass a report with its
	// size set and its other fields initialised.
	ReadExtendedRecords(options, report, out);
	return out;
}

FrameResult ScanFrame(KXScanCodeHandle handle, const uint8_t* gray, int32_t width, int32_t height, ScanMode mode,
                      const StreamStep* stream, Printed printed)
{
	FrameResult out;
	// A stream step needs the options, so Process mode with a stream takes the extended path below
	// with KX_SCAN_ALL and the stream flags.
	if (mode == ScanMode::Process && !stream) {
		{
			const auto diverted = Diverted(printed);
			out.ret = Process(handle, gray, width, height, 1, 1, &out.code, &out.location);
		}
		const int32_t len = out.code.deCodeResultLen;
		// A text may fill the array completely, since the length is used and no terminator is
		// needed. A length outside the range leaves text empty, which counts as not decoded.
		if (len > 0 && len <= static_cast<int32_t>(sizeof(out.code.deCodeResult)))
			out.text.assign(out.code.deCodeResult, static_cast<size_t>(len));
		return out;
	}
	ExtendedRoom room(mode, stream);
	{
		const auto diverted = Diverted(printed);
		out.ret =
			ProcessExtended(handle, gray, width, height, 1, 1, &out.code, &out.location, &room.options, &room.report);
	}
	// This copies texts and codes into out while the room still exists; its buffers are gone once
	// the function returns.
	ReadExtendedRecords(room.options, room.report, out);
	return out;
}

Region ParseLocation(const std::string& text)
{
	Region r;
	// The score is matched but not stored. Reading stops at the first mismatch and later fields
	// keep their defaults: "score:0,coordinatex:5,coordinatey:7" gives x 5, y 7, width 0 and
	// category 4.
	std::sscanf(text.c_str(),
	            "score:%*d,coordinatex:%d,coordinatey:%d,width:%d,height:%d,superwidth:%d,superheight:%d,category:%d",
	            &r.x, &r.y, &r.width, &r.height, &r.superWidth, &r.superHeight, &r.category);
	return r;
}

std::vector<FrameCodeOut> CodesRead(const FrameResult& scan)
{
	// Extended scans already carry their codes; a Process scan without text returns its empty
	// list.
	if (scan.extended || !scan.decoded())
		return scan.codes;
	// The length is cut to the field's size, so the string never reads past the record.
	const size_t len = std::min<size_t>(scan.location.qrCodeDetectResultLen, sizeof scan.location.qrCodeDetectResult);
	const Region r = ParseLocation(std::string(scan.location.qrCodeDetectResult, len));
	FrameCodeOut c;
	c.text = scan.text;
	c.bytes = scan.text; // Process gives the text alone
	c.codeType = scan.code.codeType;
	c.step = KX_STEP_PIPELINE;
	c.region = 0;
	// Corners run from top left to top right, bottom right and bottom left, x before y. A box at
	// 10, 20 that is 30 wide and 40 high gives 10,20, 40,20, 40,60, 10,60.
	const float box[8] = {float(r.x), float(r.y),           float(r.x + r.width),
	                      float(r.y), float(r.x + r.width), float(r.y + r.height),
	                      float(r.x), float(r.y + r.height)};
	std::copy(box, box + 8, c.corners);
	return {c};
}

std::string FieldText(const char* field, size_t capacity)
{
	// A field filled to its capacity has no zero, and strnlen then takes it whole.
	return std::string(field, strnlen(field, capacity));
}

std::string StepName(int32_t step)
{
	// The step value is the index, so the order here must follow the KX_STEP_* values: 9 gives
	// "whole-frame", while -1 and 19 give "none".
	static const char* const names[] = {"pipeline",    "othercode",   "noncode",      "unrectified", "enlarged-2x",
	                                    "enlarged-3x", "half-scale",  "smoothed",     "grown-crop",  "whole-frame",
	                                    "contrast",    "contrast-2x", "combined",     "deblurred",   "sharpened-3x",
	                                    "fused",       "qr-grid",     "code-corners", "scan-lines"};
	if (step >= 0 && step < static_cast<int32_t>(sizeof names / sizeof names[0]))
		return names[step];
	return "none";
}

std::string ContentName(int32_t content)
{
	static const char* const names[] = {"text", "binary", "mixed", "gs1", "iso15434", "unknown-eci"};
	// The bound 6 is written by hand and must grow with the table. Values outside it read as
	// "binary".
	return content >= 0 && content < 6 ? names[content] : "binary";
}

std::string CodeTypeName(int type)
{
	static const char* const names[] = {"qrcode",    "alipayroundcode", "wechatroundcode",
	                                    "othercode", "noncode",         "reserve"};
	// 4 gives "noncode" and 6 gives "type 6".
	return type >= 0 && type < 6 ? names[type] : "type " + std::to_string(type);
}

} // namespace kxtools
