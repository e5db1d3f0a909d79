// SPDX-License-Identifier: Apache-2.0
#include "AdapterFixture.h"

#include "inference/NetworkTable.h"

#include <thread>

namespace adapter = kxtest::adapter;

namespace {

// Drives one network through load, set-up, run, teardown and unload, and checks return codes, log
// texts and the calls the adapter recorded. A model has to be loaded before SetupModel() succeeds;
// a successful set-up takes netLock and keeps it until TeardownModel(). Tensors come into being in
// RunModel(), not in set-up, and later runs reuse them. TestNetwork opens the lock and the
// tensorsAllocated flag to the tests, and its destructor unloads and tears down, so a test may
// stop at any stage.
struct TestNetwork : NpuNetwork
{
	explicit TestNetwork(ModelType type) { SetModelType(type); }
	~TestNetwork() override
	{
		UnloadModel();
		TeardownModel();
	}
	// Probes without blocking and gives the lock straight back, so the state is left as found.
	// Tests call it from the thread that did the set-up, so the lock has to refuse its own holder
	// too.
	bool LockFree()
	{
		if (!netLock.try_lock())
			return false;
		netLock.unlock();
		return true;
	}
	bool TensorsAllocated() const { return tensorsAllocated; }
};

} // namespace

using NpuNetworkTest = AdapterFixture;

TEST_F(NpuNetworkTest, NeverLoaded)
{
	TestNetwork network(CODE_DETECT);
	// A refused set-up must not keep the lock, or the next caller would wait for a teardown that
	// has no reason to come.
	EXPECT_FALSE(network.SetupModel());
	EXPECT_TRUE(network.LockFree());
	// Unloading what was not loaded counts as success, while allocating and running report -1.
	EXPECT_EQ(network.UnloadModel(), 0);
	EXPECT_EQ(network.AllocateTensor(), -1);
	EXPECT_EQ(network.RunModel(), -1);
	EXPECT_TRUE(log.contains(6, "NpuNetwork AllocateTensor fail: not loaded."));
	EXPECT_TRUE(adapter::Calls().empty());
	EXPECT_EQ(network.GetInputBuffer(0), nullptr);
	EXPECT_EQ(network.GetOutputUint8Buffer(0, nullptr), nullptr);
}

TEST_F(NpuNetworkTest, TensorsAreCreatedAtTheFirstRunOnly)
{
	TestNetwork network(CODE_DETECT);
	ASSERT_EQ(LoadNpuModel(network), 0);
	ASSERT_TRUE(network.SetupModel());
	EXPECT_FALSE(network.LockFree());
	EXPECT_EQ(adapter::CallCount("NNTensorBufferCreateWithConfig"), 0);
	ASSERT_EQ(network.RunModel(), 0);
	const kx::net::Geometry& net = kx::net::kCodeDetect;
	auto creates = adapter::Calls("NNTensorBufferCreateWithConfig");
	// One tensor for the input, then one for each output, in that order; the indices below depend
	// on it.
	ASSERT_EQ(creates.size(), size_t(1 + net.outputCount));
	for (size_t i = 0; i < creates.size(); ++i) {
		const kx::net::Tensor& t = i == 0 ? net.input : net.outputs[i - 1];
		const NNTensorBufferConfig& raw = creates[i].tensorConfig.raw;
		// Tensor records take (N, C, W, H).
		EXPECT_EQ(std::vector<int32_t>(raw.dims, raw.dims + 4), (std::vector<int32_t>{t.n, t.c, t.w, t.h}));
		EXPECT_EQ(creates[i].tensorConfig.name, t.name);
		// Inputs and outputs are numbered separately: creations 0, 1, 2, 3 carry the indices 0, 0,
		// 1, 2.
		EXPECT_EQ(raw.index, i == 0 ? 0 : int32_t(i - 1));
		EXPECT_EQ(raw.attr20, 4);
		EXPECT_EQ(raw.attr24, 1);
	}
	ASSERT_EQ(network.RunModel(), 0);
	// Still the four from the first run, one input and three outputs: the second run created
	// nothing.
	EXPECT_EQ(adapter::CallCount("NNTensorBufferCreateWithConfig"), 4);
	auto runs = adapter::Calls("NNModelRun");
	ASSERT_EQ(runs.size(), 2u);
	EXPECT_EQ(runs[1].modelName, net.modelName);
	EXPECT_EQ(runs[1].inputCount, 1);
	EXPECT_EQ(runs[1].outputCount, net.outputCount);
	EXPECT_EQ(runs[1].timeout, 1000);
	EXPECT_EQ(runs[1].inputs[0], creates[0].tensor);
	// Output 2 is creation 3, because creation 0 was the input.
	EXPECT_EQ(runs[1].outputs[2], creates[3].tensor);

	// The nines are a marker: a valid index must overwrite them, an index out of range must leave
	// them alone.
	TensorShape shape = {9, 9, 9, 9};
	EXPECT_NE(network.GetOutputUint8Buffer(2, &shape), nullptr);
	const kx::net::Tensor& last = net.outputs[2];
	// The shape handed to callers is (N, C, H, W), unlike the tensor records above, which swap the
	// last two.
	EXPECT_EQ(shape, (TensorShape{last.n, last.c, last.h, last.w}));
	shape = {9, 9, 9, 9};
	EXPECT_EQ(network.GetOutputUint8Buffer(3, &shape), nullptr);
	EXPECT_EQ(network.GetOutputUint8Buffer(-1, &shape), nullptr);
	EXPECT_EQ(shape, (TensorShape{9, 9, 9, 9}));
	EXPECT_EQ(network.GetOutputBuffer(0, nullptr), nullptr);

	// Teardown ends the set-up period and frees the lock; unloading afterwards must leave no
	// tensor or manager alive.
	network.TeardownModel();
	EXPECT_TRUE(network.LockFree());
	EXPECT_EQ(network.UnloadModel(), 0);
	EXPECT_FALSE(network.GetLoadFlag());
	EXPECT_EQ(adapter::LiveTensors(), 0);
	EXPECT_EQ(adapter::LiveManagers(), 0);
	EXPECT_EQ(adapter::CallCount("NNModelUnload"), 1);
	EXPECT_TRUE(log.contains(4, "UnloadModel netWork type is 0"));
}

TEST_F(NpuNetworkTest, RunQuantizesByModelType)
{
	struct Case
	{
		ModelType type;
		const kx::net::Geometry& net;
		// Goes into the last four input elements, so a conversion that stops short of the end is
		// noticed. Pixel rule: 127.5 + 0.5 gives 128, and 0.49 + 0.5 truncates to 0. Unit rule:
		// 1.0 gives 255.
		std::vector<float> values;
		std::vector<uint8_t> bytes;
	};
	for (const Case& c :
	     {Case{CODE_DETECT, kx::net::kCodeDetect, {127.5f, -3.0f, 300.0f, 0.49f}, {128, 0, 255, 0}},
	      Case{GRAPH_CLASSITY, kx::net::kGraphClassity, {1.0f, 0.50001f, -1.0f, 2.0f}, {255, 128, 0, 255}}}) {
		TestNetwork network(c.type);
		ASSERT_EQ(LoadNpuModel(network), 0);
		ASSERT_TRUE(network.SetupModel());
		float* input = network.GetInputBuffer(0);
		ASSERT_NE(input, nullptr);
		EXPECT_EQ(network.GetInputBuffer(1), nullptr);
		const int32_t n = int32_t(c.net.input.Elements());
		std::fill(input, input + n, 0.0f);
		std::copy(c.values.begin(), c.values.end(), input + n - 4);
		// Drops the run of the previous case; otherwise the second case would count two.
		adapter::ClearCalls();
		ASSERT_EQ(network.RunModel(), 0);
		auto runs = adapter::Calls("NNModelRun");
		ASSERT_EQ(runs.size(), 1u);
		ASSERT_EQ(runs[0].inputBytes.size(), size_t(n));
		EXPECT_EQ(std::vector<uint8_t>(runs[0].inputBytes.end() - 4, runs[0].inputBytes.end()), c.bytes);
	}
}

TEST_F(NpuNetworkTest, FailedTensorCreationIsRetriedAndReleased)
{
	TestNetwork network(CODE_DETECT);
	ASSERT_EQ(LoadNpuModel(network), 0);
	ASSERT_TRUE(network.SetupModel());
	// The input and output 0 are created before output 1 is refused, hence the two live tensors
	// below and no model run.
	adapter::FailTensorCreation(kx::net::kCodeDetect.outputs[1].name);
	EXPECT_EQ(network.RunModel(), -1);
	EXPECT_TRUE(log.contains(6, "NpuNetwork allocateBuffer output failed.\n"));
	EXPECT_FALSE(network.TensorsAllocated());
	EXPECT_EQ(adapter::LiveTensors(), 2);
	EXPECT_EQ(adapter::CallCount("NNModelRun"), 0);

	adapter::Reset();
	ASSERT_EQ(LoadNpuModel(network), 0); // still loaded: nothing happens
	// Counted from the reset on, so this shows that the second load did not build a new manager.
	EXPECT_EQ(adapter::CallCount("NNModelManagerCreateWithConfig"), 0);
	network.TeardownModel();
	network.UnloadModel();
	// The two tensors of the first attempt are destroyed along with the others.
	EXPECT_EQ(adapter::CallCount("NNTensorBufferDestroy"), 2);
}

TEST_F(NpuNetworkTest, FailedRunKeepsTheLastOutputs)
{
	TestNetwork network(CODE_CLASSITY);
	ASSERT_EQ(LoadNpuModel(network), 0);
	ASSERT_TRUE(network.SetupModel());
	ASSERT_EQ(network.RunModel(), 0);
	uint8_t* outputs = network.GetOutputUint8Buffer(0, nullptr);
	ASSERT_NE(outputs, nullptr);
	// The 7 is the adapter's return code: it shows up in the log, while RunModel() itself answers
	// -1.
	adapter::FailRun(kx::net::kCodeClassity.modelName, 1, 7);
	EXPECT_EQ(network.RunModel(), -1);
	EXPECT_TRUE(log.contains(6, "NpuNetwork::NNModelRun run failed, ret is 7 \n"));
	EXPECT_EQ(network.GetOutputUint8Buffer(0, nullptr), outputs);
}

TEST_F(NpuNetworkTest, SetUpPeriodMayEndOnAnotherThread)
{
	TestNetwork network(SUPER_RESOLUTION);
	ASSERT_EQ(LoadNpuModel(network), 0);
	ASSERT_TRUE(network.SetupModel());
	// The lock is taken on one thread and released on another, which a std::mutex does not permit;
	// its type has to allow this.
	std::thread([&] { network.TeardownModel(); }).join();
	EXPECT_TRUE(network.LockFree());
	// The input buffer goes with the set-up period, although the model is still loaded.
	EXPECT_EQ(network.GetInputBuffer(0), nullptr);
	std::thread([&] { EXPECT_TRUE(network.SetupModel()); }).join();
	// The thread that did this set-up has ended, yet the lock stays taken until teardown.
	EXPECT_FALSE(network.LockFree());
	network.TeardownModel();
	EXPECT_TRUE(network.LockFree());
}

TEST_F(NpuNetworkTest, DocumentTasks)
{
	TestNetwork network(CODE_CLASSITY);
	ASSERT_EQ(LoadNpuModel(network), 0);
	std::vector<float> picture(size_t(kx::net::kCodeClassity.input.Elements()), 0.5f);
	NetWorkBuffer input{picture.data()};
	NetWorkBuffer output;
	// The task model is not loaded in the adapter, so the run fails.
	EXPECT_EQ(network.EnqueueTask(input, output), -1);
	EXPECT_TRUE(log.contains(6, "NpuNetwork::NNModelRun run failed.\n"));
	auto runs = adapter::Calls("NNModelRun");
	ASSERT_EQ(runs.size(), 1u);
	// The task goes to a model of its own name, not to the one this network has loaded.
	EXPECT_EQ(runs[0].modelName, "DocDetect");
	EXPECT_EQ(runs[0].outputCount, 1);
	// A default buffer carries no data pointer, which is refused with a message.
	NetWorkBuffer none;
	EXPECT_EQ(network.EnqueueTask(none, output), -1);
	EXPECT_TRUE(log.contains(6, "Received a nullptr"));

	Network base;
	std::vector<NetWorkBuffer> outputs(1);
	EXPECT_EQ(base.EnqueueTaskSnpe(input, outputs), -1);
	EXPECT_EQ(base.RunModel(), 1);
	EXPECT_EQ(base.GetInputLayers(), 1);
	EXPECT_EQ(base.GetOutputLayers(), 3);
	// Assigning to the base object must carry the model type over.
	base = network;
	EXPECT_EQ(base.GetModelType(), CODE_CLASSITY);
}
