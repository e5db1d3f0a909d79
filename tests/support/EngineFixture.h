// SPDX-License-Identifier: Apache-2.0
#pragma once

// A staged vendor root with the scriptable adapter, and frames with codes the tests place
// themselves, so every stage of a Process call sees known inputs.

#include "KXScanCode.h"
#include "support/LogCapture.h"
#include "support/Scenes.h"
#include "support/TempDir.h"
#include "testadapter/TestAdapter.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace kxtest {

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
	int32_t ScanExtended(const cv::Mat& frame, CodeInfoResult& result, PointLocationInfo* location,
	                     const KXScanOptions* options, KXScanReport* report);

	bool initInSetUp = true;
	TempDir vendor;
	KXScanCodeHandle handle = nullptr;
	int32_t initResult = -100;
	LogCapture log;
};

// An extended scan's options with every code and their texts into the caller's room.
inline KXScanOptions CodeOptions(uint32_t flags, KXFrameCode* codes, int32_t capacity, char* text, int32_t textCapacity)
{
	KXScanOptions o{};
	o.size = sizeof o;
	o.flags = flags;
	o.codes = codes;
	o.codeCapacity = capacity;
	o.codeText = text;
	o.codeTextCapacity = textCapacity;
	return o;
}

// An extended scan's report record, of this build's size.
inline KXScanReport Report()
{
	KXScanReport r{};
	r.size = sizeof r;
	return r;
}

// The location record without its times, which differ from call to call.
inline PointLocationInfo Untimed(PointLocationInfo l)
{
	EXPECT_GE(l.detectTime, 0);
	EXPECT_GE(l.decodeTime, 0);
	l.detectTime = l.decodeTime = l.decodeTime2 = 0;
	return l;
}

} // namespace kxtest
