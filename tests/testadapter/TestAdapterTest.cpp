// SPDX-License-Identifier: Apache-2.0
#include "testadapter/TestAdapter.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <thread>

namespace adapter = kxtest::adapter;

namespace {

// The adapter as the engine reaches it: through dlopen of the staged vendor path.
struct StagedAdapter
{
	explicit StagedAdapter(const std::string& root)
	{
		// The staged path is a link to the library this test already links, so the loader hands
		// back that copy, with the same State, instead of mapping a second one.
		handle = dlopen((root + "/lib64/libPmNNAdapter.so").c_str(), RTLD_NOW);
	}
	~StagedAdapter()
	{
		// Gives up only this handle's reference; the test program's own link keeps the library
		// loaded.
		if (handle)
			dlclose(handle);
	}
	template <typename Fn>
	Fn* get(const char* name)
	{
		return reinterpret_cast<Fn*>(dlsym(handle, name));
	}
	void* handle;
};

// The config borrows name, so the string must outlive it; the literals used here do.
NNTensorBufferConfig TensorConfig(int32_t n, int32_t c, int32_t w, int32_t h, const char* name)
{
	NNTensorBufferConfig config{};
	config.dims[0] = n;
	config.dims[1] = c;
	config.dims[2] = w;
	config.dims[3] = h;
	config.name = name;
	return config;
}

} // namespace

// The adapter's state is process-wide, so it is reset on both sides of a test; otherwise scripts
// and live objects would carry over. Each test gets a new fixture object and with it a new staged
// directory.
class TestAdapterTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		adapter::Reset();
		adapter::StageVendorRoot(dir.path(), true);
	}
	void TearDown() override { adapter::Reset(); }
	kxtest::TempDir dir;
};

TEST_F(TestAdapterTest, StagedLibraryIsTheLinkedCopy)
{
	StagedAdapter staged(dir.path());
	ASSERT_NE(staged.handle, nullptr) << dlerror();
	auto* create = staged.get<decltype(NNModelManagerCreateWithConfig)>("NNModelManagerCreateWithConfig");
	// Equal addresses prove that both routes reach one copy. With two copies, calls made through
	// the handle would be missing from the log read below.
	ASSERT_EQ(create, &NNModelManagerCreateWithConfig);
	NNModelManagerConfig config{};
	config.attr32 = 1;
	NNModelManager* manager = create(&config);
	EXPECT_NE(manager, nullptr);
	auto calls = adapter::Calls("NNModelManagerCreateWithConfig");
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].managerConfig.attr32, 1);
	EXPECT_EQ(calls[0].manager, manager);
	EXPECT_EQ(adapter::LiveManagers(), 1);
}

// Follows one model through load, run, scripted failure, unload and destruction, with fixed and
// computed outputs in the same run.
TEST_F(TestAdapterTest, ScriptedRunsFillOutputsAndFail)
{
	NNModelManager* manager = NNModelManagerCreateWithConfig(nullptr);
	std::string bytes = adapter::ModelFileBytes("m");
	NNModelLoadConfig load{};
	load.modelName = "m";
	load.modelData = bytes.data();
	load.modelSize = int32_t(bytes.size());
	ASSERT_EQ(NNModelLoadFromBuffer(manager, &load, 1), 0);
	ASSERT_EQ(adapter::Calls("NNModelLoadFromBuffer")[0].loads[0].modelBytes,
	          std::vector<uint8_t>(bytes.begin(), bytes.end()));

	// The input holds 1 * 1 * 4 * 2 = 8 bytes and each output 1 * 2 * 1 * 1 = 2.
	NNTensorBufferConfig inConfig = TensorConfig(1, 1, 4, 2, "in");
	NNTensorBufferConfig outConfig = TensorConfig(1, 2, 1, 1, "out");
	NNTensorBuffer* in = NNTensorBufferCreateWithConfig(manager, &inConfig);
	NNTensorBuffer* out[2] = {NNTensorBufferCreateWithConfig(manager, &outConfig),
	                          NNTensorBufferCreateWithConfig(manager, &outConfig)};
	ASSERT_TRUE(in && out[0] && out[1]);
	auto* input = static_cast<uint8_t*>(NNTensorBufferGetData(in));
	for (int i = 0; i < 8; ++i)
		input[i] = uint8_t(i + 1);

	adapter::SetOutput("m", 0, {7, 8, 9});
	// Output 0 is left untouched, so the fixed bytes set above survive. Output 1 becomes 8 * 2 =
	// 16 and the input size, 8.
	adapter::SetOutputFunction("m", [](const std::vector<uint8_t>& in, int output, std::vector<uint8_t>& bytes) {
		if (output == 1)
			bytes = {uint8_t(in[7] * 2), uint8_t(in.size())};
	});
	ASSERT_EQ(NNModelRun(manager, "m", &in, 1, out, 2, 1000), 0);
	auto* first = static_cast<uint8_t*>(NNTensorBufferGetData(out[0]));
	auto* second = static_cast<uint8_t*>(NNTensorBufferGetData(out[1]));
	EXPECT_EQ(first[0], 7);
	EXPECT_EQ(first[1], 8); // cut to the tensor's two bytes
	EXPECT_EQ(second[0], 16);
	EXPECT_EQ(second[1], 8);
	EXPECT_EQ(adapter::Calls("NNModelRun")[0].inputBytes.size(), 8u);

	// The counter starts at zero here, so the successful run above is not counted and the second
	// run from now fails.
	adapter::FailRun("m", 2, 5);
	EXPECT_EQ(NNModelRun(manager, "m", &in, 1, out, 2, 1000), 0);
	EXPECT_EQ(NNModelRun(manager, "m", &in, 1, out, 2, 1000), 5);
	EXPECT_EQ(NNModelRun(manager, "m", &in, 1, out, 2, 1000), 0);
	EXPECT_EQ(NNModelRun(manager, "other", &in, 1, out, 2, 1000), -1); // not loaded

	NNModelUnload(manager);
	// The tensors are still live, so the -1 comes from the unloaded name alone.
	EXPECT_EQ(NNModelRun(manager, "m", &in, 1, out, 2, 1000), -1);
	NNTensorBufferDestroy(in);
	// Three tensors were created and one destroyed. Destroying the manager later does not remove
	// the other two.
	EXPECT_EQ(adapter::LiveTensors(), 2);
	NNModelManagerDestroy(manager);
	EXPECT_EQ(adapter::LiveManagers(), 0);
}

TEST_F(TestAdapterTest, RefusalsAndFailures)
{
	NNModelManager* manager = NNModelManagerCreateWithConfig(nullptr);
	NNModelLoadConfig load{};
	load.modelName = "m";
	load.modelData = "x";
	load.modelSize = 1;
	// The one byte of data would pass the content check, so the 3 can come only from the script.
	adapter::RefuseModel("m", 3);
	EXPECT_EQ(NNModelLoadFromBuffer(manager, &load, 1), 3);
	load.modelName = "n";
	// modelData still points at a byte; the size of 0 is what makes the model empty.
	load.modelSize = 0;
	EXPECT_EQ(NNModelLoadFromBuffer(manager, &load, 1), -1);
	adapter::AcceptEmptyModels(true);
	EXPECT_EQ(NNModelLoadFromBuffer(manager, &load, 1), 0);

	NNTensorBufferConfig a = TensorConfig(1, 1, 2, 2, "a");
	NNTensorBufferConfig b = TensorConfig(1, 1, 2, 2, "b");
	// Named "a", which no script fails, so the null result below is due to the zero dimension.
	NNTensorBufferConfig empty = TensorConfig(1, 0, 2, 2, "a");
	adapter::FailTensorCreation("b");
	EXPECT_NE(NNTensorBufferCreateWithConfig(manager, &a), nullptr);
	EXPECT_EQ(NNTensorBufferCreateWithConfig(manager, &b), nullptr);
	EXPECT_EQ(NNTensorBufferCreateWithConfig(manager, &empty), nullptr);
	adapter::FailManagerCreation(true);
	EXPECT_EQ(NNModelManagerCreateWithConfig(nullptr), nullptr);
}

// Four threads with their own managers and tensors share one script. The output repeats the
// input's first byte, which differs by thread, so a mix-up between runs would show as a wrong
// value.
TEST_F(TestAdapterTest, CallsFromSeveralThreads)
{
	// The callback runs outside the adapter's lock, possibly in several threads at once, so it
	// works only on its arguments.
	adapter::SetOutputFunction("m", [](const std::vector<uint8_t>& in, int, std::vector<uint8_t>& bytes) {
		bytes.assign(bytes.size(), in.empty() ? 0 : in[0]);
	});
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([t] {
			NNModelManager* manager = NNModelManagerCreateWithConfig(nullptr);
			NNModelLoadConfig load{};
			load.modelName = "m";
			load.modelData = "x";
			load.modelSize = 1;
			// Loaded names belong to a manager, so each thread has to load the model for its own.
			NNModelLoadFromBuffer(manager, &load, 1);
			NNTensorBufferConfig config = TensorConfig(1, 1, 2, 2, "t");
			NNTensorBuffer* in = NNTensorBufferCreateWithConfig(manager, &config);
			NNTensorBuffer* out = NNTensorBufferCreateWithConfig(manager, &config);
			static_cast<uint8_t*>(NNTensorBufferGetData(in))[0] = uint8_t(t + 1);
			for (int i = 0; i < 50; ++i) {
				EXPECT_EQ(NNModelRun(manager, "m", &in, 1, &out, 1, 1000), 0);
				// The last of the 1 * 1 * 2 * 2 = 4 bytes shows that the whole tensor was filled.
				EXPECT_EQ(static_cast<uint8_t*>(NNTensorBufferGetData(out))[3], t + 1);
			}
			NNTensorBufferDestroy(in);
			NNTensorBufferDestroy(out);
			NNModelManagerDestroy(manager);
		});
	for (auto& thread : threads)
		thread.join();
	// 4 threads times 50 runs; a smaller number would mean that log entries were lost.
	EXPECT_EQ(adapter::CallCount("NNModelRun"), 200);
	EXPECT_EQ(adapter::LiveTensors(), 0);
}
