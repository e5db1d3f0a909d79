// SPDX-License-Identifier: Apache-2.0
#include "inference/DynamicLoader.h"
#include "inference/LibWrapper.h"
#include "inference/NNAdapter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "testadapter/TestAdapter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Counts what reaches the system loader.
std::map<std::string, int> loaderCalls;

// Each counting function records its call and then forwards it to the system loader, so the tests
// work with real handles, addresses and error texts.
void* CountingOpen(const char* path, int flags)
{
	++loaderCalls["open"];
	return pm::SystemLoader().open(path, flags);
}

// The symbol's name is part of the key, so lookups of NNModelRun and of NNNoSuchFunction are
// counted apart.
void* CountingSymbol(void* handle, const char* name)
{
	++loaderCalls[std::string("symbol ") + name];
	return pm::SystemLoader().symbol(handle, name);
}

int CountingClose(void* handle)
{
	++loaderCalls["close"];
	return pm::SystemLoader().close(handle);
}

char* PlainError()
{
	return pm::SystemLoader().error();
}

// Filled by position: open, symbol, error, close. It is a namespace constant, so the pointer SetUp
// installs stays valid for the whole run.
const pm::DynamicLoader countingLoader = {CountingOpen, CountingSymbol, PlainError, CountingClose};

class LibWrapperTest : public ::testing::Test
{
protected:
	// The counts are global and must start from zero for each test. The loader is installed before
	// a test body builds its wrapper.
	void SetUp() override
	{
		loaderCalls.clear();
		pm::SetDynamicLoader(&countingLoader);
		kxtest::adapter::StageVendorRoot(root.path(), false);
		path = root.path() + "/lib64/libPmNNAdapter.so";
	}
	void TearDown() override { pm::SetDynamicLoader(nullptr); }

	kxtest::TempDir root;
	std::string path;
	kxtest::LogCapture log;
};

} // namespace

// The second request for a name is answered without the loader. That holds for a missing name too:
// its failure is remembered, so its count also stays at 1.
TEST_F(LibWrapperTest, PresentAndMissingNamesReachTheLoaderOnce)
{
	pm::LibWrapper wrapper(path.c_str());
	void* run = wrapper.preFetchFunction("NNModelRun");
	EXPECT_EQ(run, reinterpret_cast<void*>(&NNModelRun));
	EXPECT_EQ(wrapper.preFetchFunction("NNModelRun"), run);
	EXPECT_EQ(wrapper.preFetchFunction("NNNoSuchFunction"), nullptr);
	EXPECT_EQ(wrapper.preFetchFunction("NNNoSuchFunction"), nullptr);
	EXPECT_EQ(loaderCalls["open"], 1);
	EXPECT_EQ(loaderCalls["symbol NNModelRun"], 1);
	EXPECT_EQ(loaderCalls["symbol NNNoSuchFunction"], 1);
}

// Unlike a missing symbol, a failed open is not remembered: two requests make two opens and two
// messages, and without a handle no symbol is looked up.
TEST_F(LibWrapperTest, MissingLibraryIsRetriedAndLoggedOnEveryRequest)
{
	std::string absent = root.path() + "/lib64/absent.so";
	pm::LibWrapper wrapper(absent.c_str());
	for (int i = 0; i < 2; ++i)
		EXPECT_EQ(wrapper.preFetchFunction("NNModelRun"), nullptr);
	EXPECT_EQ(loaderCalls["open"], 2);
	EXPECT_EQ(loaderCalls["symbol NNModelRun"], 0);
	int failures = 0;
	// rfind with position 0 tests for a prefix; the loader's own text after " : " is left out of
	// the comparison. Each match adds 1.
	for (const auto& m : log.messages())
		failures += m.priority == 6 && m.text.rfind("getHandle(), failed to load lib " + absent + " : ", 0) == 0;
	EXPECT_EQ(failures, 2);
}

TEST_F(LibWrapperTest, InvokeOnAMissingLibraryLogsBothFailures)
{
	pm::LibWrapper wrapper("/nonexistent/libPmNNAdapter.so");
	// The -1 after the name is what invoke returns when the function cannot be called; the
	// arguments after it are the function's own.
	int result =
		pm::invoke<decltype(NNModelRun)>(&wrapper, "NNModelRun", -1, nullptr, "m", nullptr, 1, nullptr, 0, 1000);
	EXPECT_EQ(result, -1);
	auto messages = log.messages();
	ASSERT_EQ(messages.size(), 2u);
	EXPECT_EQ(messages[0].text.rfind("getHandle(), failed to load lib /nonexistent/libPmNNAdapter.so : ", 0), 0u);
	EXPECT_EQ(messages[1].text.rfind("invoke(), failed to load sym NNModelRun : ", 0), 0u);
}

// The failure value fits the return type: nullptr for a pointer, -1 for an int, and none is passed
// for the void NNModelUnload.
TEST_F(LibWrapperTest, InvokeYieldsTheFailureValueOfEachKind)
{
	pm::LibWrapper wrapper(path.c_str());
	EXPECT_EQ(pm::invoke<decltype(NNTensorBufferGetData)>(&wrapper, "NNNoSuchFunction", nullptr, nullptr), nullptr);
	pm::invoke<decltype(NNModelUnload)>(&wrapper, "NNNoSuchFunction", nullptr);
	// Both calls above ask for the same missing name, yet this text is counted once: the second
	// request no longer reaches the loader, so it has no fresh loader error to report.
	EXPECT_EQ(log.count(6, "invoke(), failed to load sym NNNoSuchFunction : symbol not resolved"), 1);
	EXPECT_EQ(pm::invoke<decltype(NNModelLoadFromBuffer)>(nullptr, "NNModelLoadFromBuffer", -1, nullptr, nullptr, 1),
	          -1);
	EXPECT_TRUE(log.containsSubstring("invoke(), failed to load sym NNModelLoadFromBuffer : "));

	kxtest::adapter::Reset();
	NNModelManagerConfig config{};
	EXPECT_NE(pm::invoke<decltype(NNModelManagerCreateWithConfig)>(&wrapper, "NNModelManagerCreateWithConfig", nullptr,
	                                                               &config),
	          nullptr);
	EXPECT_EQ(kxtest::adapter::CallCount("NNModelManagerCreateWithConfig"), 1);
	kxtest::adapter::Reset();
}

TEST_F(LibWrapperTest, NullPathAndDestruction)
{
	{
		pm::LibWrapper wrapper(nullptr);
		EXPECT_EQ(wrapper.getHandle(), nullptr);
		EXPECT_EQ(wrapper.preFetchFunction("NNModelRun"), nullptr);
		// getHandle and preFetchFunction each log the null name, hence 2.
		EXPECT_EQ(log.count(6, "getHandle(), mLibName is nullptr"), 2);
		log.clear();
	}
	EXPECT_EQ(loaderCalls["open"], 0);
	ASSERT_EQ(log.messages().size(), 1u);
	EXPECT_EQ(log.messages()[0].priority, 4);
	EXPECT_EQ(log.messages()[0].text, "enter ~LibWrapper()");
	EXPECT_EQ(loaderCalls["close"], 0);

	{
		pm::LibWrapper wrapper(path.c_str());
		// The three getHandle calls here share one open, and leaving the block destroys the
		// wrapper, which gives the one close.
		EXPECT_NE(wrapper.getHandle(), nullptr);
		EXPECT_EQ(wrapper.getHandle(), wrapper.getHandle());
	}
	EXPECT_EQ(loaderCalls["open"], 1);
	EXPECT_EQ(loaderCalls["close"], 1);
}
