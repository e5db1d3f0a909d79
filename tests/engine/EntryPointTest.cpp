// SPDX-License-Identifier: Apache-2.0
#include "support/EngineFixture.h"

#include "engine/QRCodeManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

using namespace kxtest;

namespace {

// Calls the engine's entry points with bad arguments, foreign handles and varied orders of Init
// and DeInit, then checks return codes, log lines and the adapter's call counts. Users are
// counted: models load for the first Init and unload with the DeInit that matches the last one.
// The Engine fixture normally supplies one initialised user in handle, so a test that gives that
// user back clears handle, or passes it a handle that still has a user, before TearDown.
struct ArgumentCase
{
	const char* name;
	bool nullFrame, nullHandle, nullResult;
	int32_t width, height, reserved1, reserved2;
	const char* processMessage; // the first check that fails, in each function's order
	const char* classifyMessage;
};

const char* kFrameErr = "input framebuffer is Err.";
const char* kHandleErr = "input handle is null or size invalid.";

// Each row breaks one argument, except the first, which breaks two to pin the order of checks:
// with frame and handle both null, Process reports the frame while GraphClassifyProcess reports
// the handle.
const ArgumentCase kArgumentCases[] = {
	{"NullFrameAndHandle", true, true, false, 64, 64, 1, 1, kFrameErr, kHandleErr},
	{"NullHandle", false, true, false, 64, 64, 1, 1, kHandleErr, kHandleErr},
	{"NullFrame", true, false, false, 64, 64, 1, 1, kFrameErr, kFrameErr},
	{"ZeroWidth", false, false, false, 0, 64, 1, 1, kFrameErr, kFrameErr},
	{"ZeroHeight", false, false, false, 64, 0, 1, 1, kFrameErr, kFrameErr},
	{"ZeroReserved1", false, false, false, 64, 64, 0, 1, kFrameErr, kFrameErr},
	{"ZeroReserved2", false, false, false, 64, 64, 1, 0, kFrameErr, kFrameErr},
	{"NegativeWidth", false, false, false, -64, 64, 1, 1, kFrameErr, kFrameErr},
	{"NegativeHeight", false, false, false, 64, -1, 1, 1, kFrameErr, kFrameErr},
	{"OverflowingSize", false, false, false, INT_MAX, INT_MAX, 1, 1, kFrameErr, kFrameErr},
	{"AbsurdSize", false, false, false, 100000, 100000, 1, 1, kFrameErr, kFrameErr},
	{"NullResult", false, false, true, 64, 64, 1, 1, kFrameErr, kFrameErr},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// a dump of its bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os)
{
	*os << c.name;
}

class Arguments : public Engine, public ::testing::WithParamInterface<ArgumentCase>
{
};

} // namespace

TEST_P(Arguments, RejectedInOrderWithoutTouchingTheCaller)
{
	const ArgumentCase& c = GetParam();
	// Holds 64 x 64 pixels whatever size a row claims, so the size must be refused before any
	// pixel is read. 100000 x 100000 is 10^10, already past the range of a 32-bit product.
	std::vector<uint8_t> frame(64 * 64, 128);
	const uint8_t* data = c.nullFrame ? nullptr : frame.data();
	KXScanCodeHandle h = c.nullHandle ? nullptr : handle;

	CodeInfoResult result;
	// A nonzero fill, so that even clearing the record on the error path would show up as a
	// change.
	memset(&result, 0xAB, sizeof(result));
	PointLocationInfo location;
	memset(&location, 0xAB, sizeof(location));
	log.clear();
	EXPECT_EQ(
		Process(h, data, c.width, c.height, c.reserved1, c.reserved2, c.nullResult ? nullptr : &result, &location), -1);
	EXPECT_TRUE(log.contains(6, c.processMessage));
	for (size_t i = 0; i < sizeof(result); ++i)
		ASSERT_EQ(reinterpret_cast<unsigned char*>(&result)[i], 0xAB);
	for (size_t i = 0; i < sizeof(location); ++i)
		ASSERT_EQ(reinterpret_cast<unsigned char*>(&location)[i], 0xAB);

	int32_t cls = 0x5A5A5A5A;
	// Most rows expect the same message from both functions; without this clear, the line logged
	// by Process would satisfy the check on GraphClassifyProcess.
	log.clear();
	EXPECT_EQ(GraphClassifyProcess(h, data, c.width, c.height, c.reserved1, c.reserved2, c.nullResult ? nullptr : &cls,
	                               nullptr),
	          -1);
	EXPECT_TRUE(log.contains(6, c.classifyMessage));
	EXPECT_EQ(cls, 0x5A5A5A5A);
	EXPECT_EQ(adapter::CallCount("NNModelRun"), 0);
}

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(EntryPoints, Arguments, ::testing::ValuesIn(kArgumentCases),
                         [](const ::testing::TestParamInfo<ArgumentCase>& info) { return info.param.name; });

TEST_F(Engine, ForeignHandleIsRejected)
{
	int notTheEngine = 0;
	std::vector<uint8_t> frame(64 * 64, 128);
	CodeInfoResult result{};
	EXPECT_EQ(Process(&notTheEngine, frame.data(), 64, 64, 1, 1, &result, nullptr), -1);
	EXPECT_TRUE(log.contains(6, kHandleErr));
	EXPECT_EQ(DeInit(&notTheEngine), -1);
}

TEST_F(Engine, InitHandsOutTheEngineAndLogs)
{
	EXPECT_EQ(initResult, 0);
	EXPECT_NE(handle, nullptr);
	EXPECT_TRUE(log.contains(4, "Init() enter"));
	EXPECT_TRUE(log.contains(4, "Init() leave, init ret is 0"));
	EXPECT_EQ(adapter::CallCount("NNModelLoadFromBuffer"), 4);
	EXPECT_NE(GetCompileTime(), nullptr);
	EXPECT_GT(strlen(GetCompileTime()), 0u);
}

TEST_F(Engine, TwoUsersUnloadOnTheSecondDeInit)
{
	// The fixture's Init made the first user and this makes the second. Both get the same pointer,
	// so the two DeInit calls below can pass handle.
	KXScanCodeHandle second = nullptr;
	EXPECT_EQ(Init(&second), 0);
	EXPECT_EQ(second, handle);
	EXPECT_EQ(adapter::CallCount("NNModelLoadFromBuffer"), 4); // already loaded: nothing reloaded
	EXPECT_EQ(DeInit(handle), 0);
	EXPECT_EQ(adapter::CallCount("NNModelManagerDestroy"), 0);
	EXPECT_EQ(DeInit(handle), 0);
	EXPECT_EQ(adapter::CallCount("NNModelManagerDestroy"), 4);
	EXPECT_EQ(adapter::LiveManagers(), 0);
	EXPECT_EQ(adapter::LiveTensors(), 0);
	EXPECT_TRUE(log.contains(4, "unloadModel ret: 0"));
	handle = nullptr;
}

// The refused call must not lower the user count: if it did, the valid DeInit below would find no
// user and return -1.
TEST_F(Engine, DeInitWithNullHandleKeepsTheUser)
{
	EXPECT_EQ(DeInit(nullptr), -1);
	EXPECT_TRUE(log.contains(6, kHandleErr));
	EXPECT_EQ(adapter::CallCount("NNModelManagerDestroy"), 0);
	EXPECT_EQ(DeInit(handle), 0);
	EXPECT_EQ(adapter::CallCount("NNModelManagerDestroy"), 4); // the one user left: unloaded
	handle = nullptr;
}

TEST_F(Engine, ScansAgainAfterReInit)
{
	EXPECT_EQ(DeInit(handle), 0);
	EXPECT_EQ(Init(&handle), 0);
	cv::Mat code = RenderQr("again", 300);
	// 490 and 210 centre a 300-pixel square: (1280 - 300) / 2 and (720 - 300) / 2.
	cv::Mat frame = FrameWith(code, cv::Size(1280, 720), 490, 210);
	ScriptDetection(DetectorBytes(cv::Rect(490, 210, code.cols, code.rows), cv::Size(1280, 720)));
	CodeInfoResult result{};
	ASSERT_EQ(Scan(frame, result), 0);
	EXPECT_EQ(std::string(result.deCodeResult, static_cast<size_t>(result.deCodeResultLen)), "again");
}

// One caller's extra DeInit must not unload the models another caller holds.
TEST_F(Engine, UnmatchedDeInitLeavesTheNextUsersModels)
{
	EXPECT_EQ(DeInit(handle), 0); // a's own: the last user, unloads
	log.clear();
	EXPECT_EQ(DeInit(handle), -1); // a's extra one
	EXPECT_TRUE(log.contains(6, "DeInit() without a user: nothing to unload"));
	KXScanCodeHandle b = nullptr, c = nullptr;
	ASSERT_EQ(Init(&b), 0);
	ASSERT_EQ(Init(&c), 0);
	// Shows that the extra DeInit did not push the count below zero. From -1, two Inits would
	// reach only 1, and this call would unload the models that c still uses.
	EXPECT_EQ(DeInit(b), 0);
	EXPECT_EQ(adapter::LiveManagers(), 4);

	cv::Mat code = RenderQr("still loaded", 300);
	cv::Mat frame = FrameWith(code, cv::Size(1280, 720), 490, 210);
	ScriptDetection(DetectorBytes(cv::Rect(490, 210, code.cols, code.rows), cv::Size(1280, 720)));
	CodeInfoResult result{};
	ASSERT_EQ(Process(c, frame.data, frame.cols, frame.rows, 1, 1, &result, nullptr), 0);
	EXPECT_EQ(std::string(result.deCodeResult, static_cast<size_t>(result.deCodeResultLen)), "still loaded");
	handle = c; // TearDown's DeInit is c's, the last: it unloads
}

namespace {
class EngineNotInitialised : public Engine
{
public:
	// Set in the constructor because GoogleTest runs SetUp only after construction.
	EngineNotInitialised() { initInSetUp = false; }
};
} // namespace

TEST_F(EngineNotInitialised, FailingInitIsStillCounted)
{
	adapter::RefuseModel("codeDetect");
	// Init hands out the handle even when it fails, and the DeInit below needs it to release the
	// models that did load.
	int32_t ret = Init(&handle);
	EXPECT_EQ(ret, -1);
	EXPECT_TRUE(log.contains(4, "Init() leave, init ret is -1"));
	// The one (failed) user's DeInit is the last: it unloads what did load.
	EXPECT_EQ(DeInit(handle), 0);
	EXPECT_EQ(adapter::LiveManagers(), 0);
	handle = nullptr;
}

TEST_F(EngineNotInitialised, ProcessWithoutInitFails)
{
	// No Init has handed out a handle here, so the call passes the global engine's address
	// directly.
	std::vector<uint8_t> frame(640 * 480, 128);
	CodeInfoResult result{};
	EXPECT_EQ(Process(&g_codeManager, frame.data(), 640, 480, 1, 1, &result, nullptr), -1);
}

// With no user left the models stay unloaded: a call after the last DeInit fails without reading a
// model file (which Init prints) or reaching the adapter.
TEST_F(Engine, CallsAfterTheLastDeInitLoadNothing)
{
	ASSERT_EQ(DeInit(handle), 0);
	KXScanCodeHandle engine = handle;
	handle = nullptr;
	// Drops the calls made by Init and DeInit, so the list checked at the end holds only what the
	// loop causes.
	adapter::ClearCalls();
	std::vector<uint8_t> frame(640 * 480, 128);
	testing::internal::CaptureStdout();
	// The second round checks that a failed call leaves nothing behind that makes the next one
	// load models. The checks inside are EXPECT, which does not return early, so the stdout
	// capture is always ended below.
	for (int i = 0; i < 2; ++i) {
		CodeInfoResult result{};
		EXPECT_EQ(Process(engine, frame.data(), 640, 480, 1, 1, &result, nullptr), -1);
		int32_t cls = -1;
		EXPECT_EQ(GraphClassifyProcess(engine, frame.data(), 640, 480, 1, 1, &cls, nullptr), -1);
	}
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_TRUE(adapter::Calls().empty());
}
