// SPDX-License-Identifier: Apache-2.0
#include "support/EngineFixture.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstdlib>

namespace kxtest {

void Engine::SetUp()
{
	adapter::Reset();
	ASSERT_FALSE(adapter::StageVendorRoot(vendor.path(), true).empty());
	setenv("KX_VENDOR_ROOT", vendor.path().c_str(), 1);
	// Super-resolution stand-in: a plain 2x enlargement of the input bytes.
	adapter::SetOutputFunction("superResolution", [](const std::vector<uint8_t>& in, int, std::vector<uint8_t>& out) {
		cv::Mat src(96, 96, CV_8UC1, const_cast<uint8_t*>(in.data()));
		cv::Mat dst(192, 192, CV_8UC1, out.data());
		cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_CUBIC);
	});
	ScriptCodeClass(0);
	ScriptGraphClass(0);
	if (initInSetUp)
		initResult = Init(&handle);
}

void Engine::TearDown()
{
	if (handle)
		DeInit(handle);
	unsetenv("KX_VENDOR_ROOT");
}

void Engine::ScriptDetection(const std::vector<std::vector<uint8_t>>& heads)
{
	for (int i = 0; i < 3; ++i)
		adapter::SetOutput("codeDetect", i, heads[static_cast<size_t>(i)]);
}

void Engine::ScriptCodeClass(int cls)
{
	adapter::SetOutput("codeClassity", 0, ClassBytes(cls));
}

void Engine::ScriptGraphClass(int cls)
{
	adapter::SetOutput("graphClassity", 0, cls == 0 ? std::vector<uint8_t>{200, 100} : std::vector<uint8_t>{100, 200});
}

int32_t Engine::Scan(const cv::Mat& frame, CodeInfoResult& result, PointLocationInfo* location)
{
	return Process(handle, frame.data, frame.cols, frame.rows, 1, 1, &result, location);
}

int32_t Engine::ScanExtended(const cv::Mat& frame, CodeInfoResult& result, PointLocationInfo* location,
                             const KXScanOptions* options, KXScanReport* report)
{
	return ProcessExtended(handle, frame.data, frame.cols, frame.rows, 1, 1, &result, location, options, report);
}

} // namespace kxtest
