// SPDX-License-Identifier: Apache-2.0
// The engine loads the staged models through the CPU adapter with its own records, and a frame
// runs through all four networks.
#include "KXScanCode.h"
#include "support/LogCapture.h"
#include "support/Scenes.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(EngineWithModels, InitLoadsAllFourAndFramesRun)
{
	unsetenv("KX_VENDOR_ROOT"); // the build's own vendor folder
	kxtest::LogCapture log;
	KXScanCodeHandle handle = nullptr;
	ASSERT_EQ(Init(&handle), 0);
	cv::Mat frame = kxtest::FrameWith(kxtest::RenderQr("engine with models", 240), cv::Size(640, 480), 200, 120);
	CodeInfoResult result{};
	Process(handle, frame.data, frame.cols, frame.rows, 1, 1, &result, nullptr);
	int32_t cls = -1;
	EXPECT_EQ(GraphClassifyProcess(handle, frame.data, frame.cols, frame.rows, 1, 1, &cls, nullptr), 0);
	EXPECT_TRUE(cls == 0 || cls == 1);
	EXPECT_FALSE(log.containsSubstring("run failed"));
	EXPECT_EQ(DeInit(handle), 0);
}
