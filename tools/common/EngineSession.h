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
	bool found() const { return code.codeFound != 0; }
	bool decoded() const { return !text.empty(); }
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
	// verbose keeps the engine's log on standard error; otherwise it is silenced.
	explicit EngineSession(bool verbose);
	~EngineSession();
	EngineSession(const EngineSession&) = delete;
	EngineSession& operator=(const EngineSession&) = delete;

	int32_t initResult() const { return initResult_; }
	ScanOutcome Scan(const cv::Mat& gray, ScanMode mode = ScanMode::Process) const;
	// ProcessExtended with the caller's options and report; options.text and options.codes, when
	// given, become the outcome's text and codes.
	ScanOutcome ScanWith(const cv::Mat& gray, const KXScanOptions& options, KXScanReport& report) const;
	ClassOutcome Classify(const cv::Mat& gray, bool wantPicture) const;

private:
	KXScanCodeHandle handle_ = nullptr;
	int32_t initResult_ = -1;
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
