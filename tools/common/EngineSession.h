// SPDX-License-Identifier: Apache-2.0
#pragma once

// The engine as a camera app drives it: Init once, Process per frame, DeInit at the end; only the
// library's public C functions.

#include "KXScanCode.h"

#include <opencv2/core.hpp>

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
	std::string format;
	int32_t codeType = 0;
	int32_t step = KX_STEP_NONE;
	int32_t region = -1;
	float corners[8] = {};
	bool repeat = false; // a stream's code read in its previous frames (KX_CODE_REPEAT)
};

// A frame of a stream (KX_SCAN_STREAM): the stream's id, and whether it starts here.
struct StreamStep
{
	uint32_t id = 1;
	bool reset = false;
};

// How a frame is scanned: Process; ProcessExtended with the three first options (one code);
// ProcessExtended with every option, every code of the frame included.
enum class ScanMode
{
	Process,
	Extended,
	EveryCode
};

struct ScanOutcome
{
	int32_t ret = -1;
	CodeInfoResult code{};
	PointLocationInfo location{};
	std::string text; // region 0's text, empty when nothing was decoded (extended: the full text)
	Region region;
	// Extended scans only: the symbology and the step that read the text (KX_STEP_*).
	bool extended = false;
	std::string format;
	int32_t step = KX_STEP_NONE;
	// Every-code scans only: each code of the frame, region 0's first when it was read.
	std::vector<FrameCodeOut> codes;
	int32_t codeCount = 0; // also those that did not fit
	// Stream scans only: what the report's third version says.
	bool stream = false;
	bool tracked = false, repeat = false;
	int32_t streamFrames = 0, framesSinceDetection = 0;
	bool found() const { return code.codeFound != 0; }
	bool decoded() const { return !text.empty(); }
	// Region 0's text, or (every-code scans) any code's.
	bool anyText() const { return decoded() || !codes.empty(); }
};

struct ClassOutcome
{
	int32_t ret = -1;
	int32_t cls = -1;
	Beta1thInfo picture{};
	cv::Mat exported; // the picture the engine exported, decoded back; empty when none
};

class EngineSession
{
public:
	// verbose keeps the engine's log on standard error; otherwise it is silenced, and what Init
	// printed and logged is kept for initFailure().
	explicit EngineSession(bool verbose);
	~EngineSession();
	EngineSession(const EngineSession&) = delete;
	EngineSession& operator=(const EngineSession&) = delete;

	int32_t initResult() const { return initResult_; }
	// Why Init failed, in one line naming the vendor root (DescribeInitFailure); empty when it did not.
	const std::string& initFailure() const { return initFailure_; }
	// With a stream step the frame is scanned as the next of that stream (never with Process).
	ScanOutcome Scan(const cv::Mat& gray, ScanMode mode = ScanMode::Process, const StreamStep* stream = nullptr) const;
	ClassOutcome Classify(const cv::Mat& gray, bool wantPicture) const;

private:
	KXScanCodeHandle handle_ = nullptr;
	int32_t initResult_ = -1;
	std::string initFailure_;
	bool verbose_;
};

// Reads the fields of a location text ("score:0,coordinatex:...,category:N").
Region ParseLocation(const std::string& text);

// A text field that has no length of its own: its bytes up to the first zero.
std::string FieldText(const char* field, size_t capacity);

// The name of a step of the extended scan ("pipeline", "unrectified", ...), "none" for none.
std::string StepName(int32_t step);

// The name of a code type, or "type N" outside the table.
std::string CodeTypeName(int type);

} // namespace kxtools
