#pragma once

// A staged vendor root with the scriptable adapter, and frames with codes the tests place
// themselves, so every stage of a Process call sees known inputs.

#include "engine/KXScanCode.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "testadapter/TestAdapter.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace kxtest {

// A QR code symbol of side pixels (quiet zone included).
cv::Mat RenderQr(const std::string& text, int side);
// A gray frame with code pasted at (x, y).
cv::Mat FrameWith(const cv::Mat& code, cv::Size frame, int x, int y, uint8_t background = 190);

// Detector output bytes (the three heads, cells with six values together) with one confident cell
// whose box encloses frameBox of a frame of the given size; every other cell scores far below.
std::vector<std::vector<uint8_t>> DetectorBytes(cv::Rect frameBox, cv::Size frame);
std::vector<std::vector<uint8_t>> NoDetection();
// The classifier's six score bytes that make cls the winner.
std::vector<uint8_t> ClassBytes(int cls);

class Engine : public ::testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	// Scripts the adapter for one frame: detector boxes, code class, image class.
	void ScriptDetection(const std::vector<std::vector<uint8_t>>& heads);
	void ScriptCodeClass(int cls);
	void ScriptGraphClass(int cls);

	int32_t Scan(const cv::Mat& frame, CodeInfoResult& result, PointLocationInfo* location = nullptr);

	bool initInSetUp = true;
	TempDir vendor;
	KXScanCodeHandle handle = nullptr;
	int32_t initResult = -100;
	LogCapture log;
};

} // namespace kxtest
