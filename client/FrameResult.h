// SPDX-License-Identifier: Apache-2.0
#pragma once

// One frame through Process or ProcessExtended and what the records say, without OpenCV: for the
// tools and the language bindings alike.

#include "KXScanCode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kxtools {

// What the location report says about region 0 (frame pixels).
struct Region
{
	int x = 0, y = 0, width = 0, height = 0;
	int superWidth = 0, superHeight = 0;
	int category = 4;
};

// One code of an every-code scan (frame pixels).
struct FrameCodeOut
{
	std::string text;
	std::string bytes;                 // what the code holds, before a character set made it text
	int32_t content = KX_CONTENT_TEXT; // KX_CONTENT_*: how the bytes read
	bool eci = false;                  // the code named its character sets (KX_CODE_ECI)
	std::string format;
	int32_t codeType = 0;
	int32_t step = KX_STEP_NONE;
	int32_t region = -1;
	float corners[8] = {};
	bool repeat = false;   // a stream's code read in its previous frames (KX_CODE_REPEAT)
	bool mirrored = false; // read from its mirror image (KX_CODE_MIRRORED)
};

// A frame of a stream (KX_SCAN_STREAM): the stream's id, whether it starts here, and whether the
// caller knows the scene changed (KX_SCAN_SCENE_CHANGED).
struct StreamStep
{
	uint32_t id = 1;
	bool reset = false;
	bool sceneChanged = false;
};

// How a frame is scanned: Process; ProcessExtended with the three first options (one code);
// ProcessExtended with every option, every code of the frame included.
enum class ScanMode
{
	Process,
	Extended,
	EveryCode
};

struct FrameResult
{
	int32_t ret = -1;
	CodeInfoResult code{};
	PointLocationInfo location{};
	std::string text; // region 0's text, empty when nothing was decoded (extended: the full text)
	// Extended scans only: the symbology and the step that read the text (KX_STEP_*).
	bool extended = false;
	std::string format;
	int32_t step = KX_STEP_NONE;
	// Every-code scans only: each code of the frame, region 0's first when it was read.
	std::vector<FrameCodeOut> codes;
	int32_t codeCount = 0;   // also those that did not fit
	int32_t regionCount = 0; // the regions the detector kept
	// The small-codes option (report version 6): whether it was asked for, and the detector's passes.
	bool smallCodes = false;
	int32_t detectorPasses = 0;
	// Stream scans only: what the report's third version says.
	bool stream = false;
	bool tracked = false, repeat = false;
	int32_t streamFrames = 0, framesSinceDetection = 0;
	float motionBlur = 0;     // pixels, when the stream measured it
	bool blurSkipped = false; // too blurred to read through: the frame ended after the look
	bool found() const { return code.codeFound != 0; }
	bool decoded() const { return !text.empty(); }
	// Region 0's text, or (every-code scans) any code's.
	bool anyText() const { return decoded() || !codes.empty(); }
};

// Where the lines a call prints on standard output go: a model that failed to load at Init is
// tried again, and reports the files it read. A host whose Init succeeded leaves them.
enum class Printed
{
	Nowhere,
	ToStderr,
	Untouched
};

// Scans a contiguous gray frame; with a stream step as the next frame of that stream (never with
// Process).
FrameResult ScanFrame(KXScanCodeHandle handle, const uint8_t* gray, int32_t width, int32_t height, ScanMode mode,
                      const StreamStep* stream, Printed printed);

// The room an extended scan writes into: the full text, and every code of the frame. The
// constructor sets the options as ScanFrame would for the mode; a caller may change them.
struct ExtendedRoom
{
	std::vector<char> text, codeText;
	std::vector<uint8_t> codeBytes;
	std::vector<KXFrameCode> entries;
	KXScanOptions options{};
	KXScanReport report{};

	ExtendedRoom(ScanMode mode, const StreamStep* stream);
	ExtendedRoom(const ExtendedRoom&) = delete; // the options point into the room
	ExtendedRoom& operator=(const ExtendedRoom&) = delete;
};

// Reads the fields of a location text ("score:0,coordinatex:...,category:N").
Region ParseLocation(const std::string& text);

// ProcessExtended with the caller's options and report; options.text and options.codes, when
// given, become the outcome's text and codes.
FrameResult ScanFrameWith(KXScanCodeHandle handle, const uint8_t* gray, int32_t width, int32_t height,
                          const KXScanOptions& options, KXScanReport& report, Printed printed);
// What the records of an extended scan say, into out.
void ReadExtendedRecords(const KXScanOptions& options, const KXScanReport& report, FrameResult& out);

// The codes of a scan: an every-code scan's, or Process's one code with region 0's crop box as its
// corners and no symbology (Process does not say).
std::vector<FrameCodeOut> CodesRead(const FrameResult& scan);

// A text field that has no length of its own: its bytes up to the first zero.
std::string FieldText(const char* field, size_t capacity);

// The name of a step of the extended scan ("pipeline", "unrectified", ...), "none" for none.
std::string StepName(int32_t step);

// The name of a KX_CONTENT_* hint ("text", "binary", "mixed", "gs1", "iso15434", "unknown-eci").
std::string ContentName(int32_t content);

// The name of a code type, or "type N" outside the table.
std::string CodeTypeName(int type);

} // namespace kxtools
