// SPDX-License-Identifier: Apache-2.0
#pragma once

// The engine as a camera app drives it: Init once, Process per frame, DeInit at the end; only the
// library's public C functions.

#include "KXScanCode.h"
#include "client/FrameResult.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace kxtools {

// Every field of a frame's scan, and where region 0 lies.
struct ScanOutcome : FrameResult
{
	Region region;
	// Why the engine did not scan the frame (it refused it, or failed on it): what it logged, or
	// with the log shown (verbose) a pointer to it; empty when it scanned the frame.
	std::string refusal;
};

struct ClassOutcome
{
	int32_t ret = -1;
	int32_t cls = -1;
	Beta1thInfo picture{};
	cv::Mat exported;  // the picture the engine exported, decoded back; empty when none
	std::string error; // when it did not classify the picture: what the engine logged, as refusal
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
	// ProcessExtended with the caller's options and report; options.text and options.codes, when
	// given, become the outcome's text and codes.
	ScanOutcome ScanWith(const cv::Mat& gray, const KXScanOptions& options, KXScanReport& report) const;
	ClassOutcome Classify(const cv::Mat& gray, bool wantPicture) const;

private:
	ScanOutcome Scanned(FrameResult result, const std::string& logged) const;
	std::string Why(const std::string& logged) const;

	KXScanCodeHandle handle_ = nullptr;
	int32_t initResult_ = -1;
	std::string initFailure_;
	bool verbose_;
};

} // namespace kxtools
