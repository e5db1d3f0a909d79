// SPDX-License-Identifier: Apache-2.0
#include "AdapterFixture.h"

#include "inference/ModelRegistry.h"
#include "inference/NetworkTable.h"

#include <cstring>
#include <fstream>
#include <functional>

#include <unistd.h>

namespace adapter = kxtest::adapter;

namespace {

// Copies the record's four dimensions into a vector, so that they compare directly with what Nhwc
// returns.
std::vector<int32_t> Dims(const adapter::TensorRecord& record)
{
	return {record.raw.dims[0], record.raw.dims[1], record.raw.dims[2], record.raw.dims[3]};
}

// The registry keeps shapes as (N, C, H, W), so a tensor's expected shape differs between the
// registry test and the load test.
TensorShape Nchw(const kx::net::Tensor& t)
{
	return {t.n, t.c, t.h, t.w};
}

// Load records take (N, H, W, C).
std::vector<int32_t> Nhwc(const kx::net::Tensor& t)
{
	return {t.n, t.h, t.w, t.c};
}

// Replaces the file's content; an empty string leaves a present file of zero bytes. The temporary
// stream closes at the end of the statement, so the loader can read the file at once.
void WriteFile(const std::string& path, const std::string& bytes)
{
	std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Opens the network's protected state to the tests and unloads on destruction, so a test that
// returns early still gives its manager back.
struct LoadedNetwork : NpuNetwork
{
	explicit LoadedNetwork(ModelType type) { SetModelType(type); }
	~LoadedNetwork() override { UnloadModel(); }
	NNModelManager* Manager() const { return mAiModelManager; }
	pm::LibWrapper* Wrapper() const { return libWrapper.get(); }
	// Tries the lock and releases it at once. Call it only while this thread does not hold the
	// lock, since a plain mutex may not be tried again by its owner.
	bool LockFree()
	{
		if (!netLock.try_lock())
			return false;
		netLock.unlock();
		return true;
	}
};

} // namespace

using ModelLoaderTest = AdapterFixture;

TEST(ModelRegistry, Lookups)
{
	// The 9s and 7s are markers: an unknown type must return false and leave shapes and counts as
	// they were.
	TensorShape in[1] = {{9, 9, 9, 9}};
	TensorShape out[3] = {};
	int32_t inputs = 7, outputs = 7;
	EXPECT_FALSE(SetModelInputOutput(MODEL_NONE, in, out, inputs, outputs));
	EXPECT_EQ(inputs, 7);
	EXPECT_EQ(outputs, 7);
	EXPECT_EQ(in[0][0], 9);

	struct Case
	{
		ModelType type;
		const kx::net::Geometry& net;
		const char* debugName;
	};
	for (const Case& c : {Case{CODE_DETECT, kx::net::kCodeDetect, "codeDetect"},
	                      Case{SUPER_RESOLUTION, kx::net::kSuperResolution, "codeResolution"},
	                      Case{CODE_CLASSITY, kx::net::kCodeClassity, "regionClassify"},
	                      Case{GRAPH_CLASSITY, kx::net::kGraphClassity, "none"}}) {
		ASSERT_TRUE(SetModelInputOutput(c.type, in, out, inputs, outputs));
		EXPECT_EQ(inputs, 1);
		EXPECT_EQ(outputs, c.net.outputCount);
		EXPECT_EQ(in[0], Nchw(c.net.input));
		// outputs has just been set by the lookup, so this checks the last shape written; with a
		// count of 3 it is out[2].
		EXPECT_EQ(out[outputs - 1], Nchw(c.net.outputs[outputs - 1]));
		EXPECT_STREQ(ModelDebugName(c.type), c.debugName);
		EXPECT_EQ(ShapeElements(in[0]) % 16, 0);
	}
	EXPECT_TRUE(gModelTasks.empty());
}

TEST_F(ModelLoaderTest, DetectionLoadHandsTheAdapterItsRecords)
{
	LoadedNetwork network(CODE_DETECT);
	ASSERT_EQ(LoadNpuModel(network), 0);
	EXPECT_TRUE(network.GetLoadFlag());
	EXPECT_TRUE(network.LockFree());
	// The network shares the fixture's wrapper rather than opening the library a second time.
	EXPECT_EQ(network.Wrapper(), wrapper.get());

	auto creates = adapter::Calls("NNModelManagerCreateWithConfig");
	ASSERT_EQ(creates.size(), 1u);
	// The expected record is zeroed and two fields are set, so the comparison of the whole record
	// also fails if the loader sets another field.
	NNModelManagerConfig expectedManager{};
	expectedManager.attr32 = 1;
	expectedManager.attr40 = 1;
	EXPECT_EQ(memcmp(&creates[0].managerConfig, &expectedManager, sizeof expectedManager), 0);
	EXPECT_EQ(network.Manager(), creates[0].manager);

	auto loads = adapter::Calls("NNModelLoadFromBuffer");
	ASSERT_EQ(loads.size(), 1u);
	ASSERT_EQ(loads[0].count, 1);
	EXPECT_EQ(loads[0].manager, creates[0].manager);
	const adapter::LoadRecord& load = loads[0].loads[0];
	const kx::net::Geometry& net = kx::net::kCodeDetect;
	EXPECT_EQ(load.modelName, net.modelName);
	std::string fileBytes = adapter::ModelFileBytes(net.FileName());
	EXPECT_EQ(load.modelBytes, std::vector<uint8_t>(fileBytes.begin(), fileBytes.end()));
	EXPECT_EQ(load.raw.modelSize, int32_t(fileBytes.size()));
	// Compared by byte offset, 24 to 27, so a shift in the record's layout shows here.
	EXPECT_EQ(memcmp(reinterpret_cast<const char*>(&load.raw) + 24, "EFAC", 4), 0);
	EXPECT_EQ(load.raw.attr28, 1);
	EXPECT_EQ(load.raw.attr32, 2);
	EXPECT_EQ(load.raw.attr36, 0);
	EXPECT_EQ(load.raw.reserved40[0] | load.raw.reserved40[1], 0u);
	EXPECT_EQ(load.raw.inputCount, 1);
	EXPECT_EQ(load.raw.outputCount, net.outputCount);

	ASSERT_EQ(load.inputs.size(), 1u);
	EXPECT_EQ(Dims(load.inputs[0]), Nhwc(net.input));
	EXPECT_EQ(load.inputs[0].name, net.input.name);
	EXPECT_EQ(load.inputs[0].raw.index, 0);
	ASSERT_EQ(load.outputs.size(), size_t(net.outputCount));
	for (int i = 0; i < net.outputCount; ++i) {
		const adapter::TensorRecord& record = load.outputs[size_t(i)];
		EXPECT_EQ(Dims(record), Nhwc(net.outputs[i]));
		EXPECT_EQ(record.name, net.outputs[i].name);
		// The index counts from 0 within the outputs; the input above has index 0 as well.
		EXPECT_EQ(record.raw.index, i);
		EXPECT_EQ(record.raw.attr16, 0);
		EXPECT_EQ(record.raw.attr20, 4);
		EXPECT_EQ(record.raw.attr24, 1);
		for (uint8_t b : record.raw.reserved44)
			EXPECT_EQ(b, 0);
	}
	EXPECT_TRUE(log.contains(4, "load from Files success, ret=0"));
	EXPECT_TRUE(log.contains(4, "modelType:0"));
}

TEST_F(ModelLoaderTest, AlreadyLoadedTouchesNeitherAdapterNorFile)
{
	LoadedNetwork network(CODE_CLASSITY);
	ASSERT_EQ(LoadNpuModel(network), 0);
	// With the file gone, a second load can only succeed if it does not go back to the file.
	ASSERT_EQ(remove(ModelPath(kx::net::kCodeClassity.FileName()).c_str()), 0);
	adapter::ClearCalls();
	testing::internal::CaptureStdout();
	EXPECT_EQ(LoadNpuModel(network), 0);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_TRUE(adapter::Calls().empty());
	// Also while the network is set up, which holds its lock.
	ASSERT_TRUE(network.SetupModel());
	// The loaded check has to come before the lock is taken: this thread holds the lock since
	// SetupModel, and waiting for it here could block forever.
	EXPECT_EQ(LoadNpuModel(network), 0);
	network.TeardownModel();
}

// Without a manifest the bytes go to the adapter as they are, and its answer decides.
TEST_F(ModelLoaderTest, WithoutManifestFileProblemsReachTheAdapter)
{
	// The manifest has to go first: with it in place, a missing or empty file is refused before
	// the adapter sees it.
	ASSERT_EQ(remove(ModelPath("SHA256SUMS").c_str()), 0);
	struct Case
	{
		const char* name;
		bool present;
		bool acceptEmpty;
		const char* stdoutPart;
		int32_t result;
	};
	for (Case c :
	     {Case{"missing", false, false, "open file ", -1}, Case{"empty", true, false, "invalid file name: ", -1},
	      Case{"empty accepted", true, true, "invalid file name: ", 0}}) {
		SCOPED_TRACE(c.name);
		adapter::Reset();
		adapter::AcceptEmptyModels(c.acceptEmpty);
		std::string path = ModelPath(kx::net::kGraphClassity.FileName());
		remove(path.c_str());
		if (c.present)
			WriteFile(path, "");
		LoadedNetwork network(GRAPH_CLASSITY);
		testing::internal::CaptureStdout();
		EXPECT_EQ(LoadNpuModel(network), c.result);
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_NE(out.find(c.stdoutPart), std::string::npos) << out;
		EXPECT_TRUE(log.contains(4, "no SHA256SUMS beside " + path + ": loaded unchecked"));
		auto loads = adapter::Calls("NNModelLoadFromBuffer");
		ASSERT_EQ(loads.size(), 1u);
		// A missing file and an empty one look the same to the adapter, a model of size 0. Its
		// answer alone then sets the result and the load flag.
		EXPECT_EQ(loads[0].loads[0].raw.modelSize, 0);
		EXPECT_EQ(network.GetLoadFlag(), c.result == 0);
		EXPECT_EQ(log.count(6, "load from Files, ret=-1"), c.result == 0 ? 0 : 1);
		log.clear();
	}
}

namespace {

// One way to spoil a freshly staged vendor root, with the refusal it must lead to.
struct FileFault
{
	const char* name;
	std::function<void(const std::string& path, const std::string& manifest)> inject;
	const char* refusal; // what follows "model file PATH "
	bool read;           // the file is read before it is refused
};

std::string Whole()
{
	return adapter::ModelFileBytes(kx::net::kGraphClassity.FileName());
}

// Creates an empty file and extends it with truncate, so it reports the full size without its
// content being written. A failed ASSERT leaves this function only, not the calling test.
void Sparse(const std::string& path, off_t size)
{
	std::ofstream(path, std::ios::trunc).close();
	ASSERT_EQ(truncate(path.c_str(), size), 0);
}

// The hash needs the content, so the two files that differ from it are read first; the others are
// refused on their size or on the manifest. The large size is 2000 << 20 = 2000 * 1048576 =
// 2097152000, the number in the message.
const FileFault kFileFaults[] = {
	{"damaged",
     [](const std::string& p, const std::string&) {
		 std::string b = Whole();
		 // Flips one bit and keeps the length, so the hash has to catch it, not the size.
		 b[3] ^= 0x80;
		 WriteFile(p, b);
	 },
     "differs from its SHA-256 in ", true},
	{"truncated", [](const std::string& p, const std::string&) { WriteFile(p, Whole().substr(0, 5)); },
     "differs from its SHA-256 in ", true},
	{"missing", [](const std::string& p, const std::string&) { remove(p.c_str()); }, "is missing or empty", false},
	{"empty", [](const std::string& p, const std::string&) { WriteFile(p, ""); }, "is missing or empty", false},
	{"not listed", [](const std::string&, const std::string& m) { WriteFile(m, "# nothing\n"); }, "is not listed in ",
     false},
	{"over large", [](const std::string& p, const std::string&) { Sparse(p, off_t(2000) << 20); },
     "has 2097152000 bytes, more than a model file may have", false},
	{"over large without manifest",
     [](const std::string& p, const std::string& m) {
		 // Without a manifest there is no hash to check, which shows that the size limit applies
		 // by itself.
		 remove(m.c_str());
		 Sparse(p, off_t(2000) << 20);
	 },
     "has 2097152000 bytes, more than a model file may have", false},
};

} // namespace

// A file that is not the one its manifest lists never reaches the adapter, and the error names it
// and says why; one far too large is refused before it is read.
TEST_F(ModelLoaderTest, FilesNotAsTheManifestListsAreRefused)
{
	for (const FileFault& c : kFileFaults) {
		SCOPED_TRACE(c.name);
		adapter::Reset();
		// Staging again undoes the previous case's fault, so it must come before inject.
		kxtest::adapter::StageVendorRoot(root.path(), true);
		const std::string path = ModelPath(kx::net::kGraphClassity.FileName());
		c.inject(path, ModelPath("SHA256SUMS"));
		LoadedNetwork network(GRAPH_CLASSITY);
		testing::internal::CaptureStdout();
		EXPECT_EQ(LoadNpuModel(network), -1);
		const std::string out = testing::internal::GetCapturedStdout();
		// ReadFile prints "read PATH success!" once it has the content, so this word tells whether
		// the file was read before the refusal.
		EXPECT_EQ(out.find("read ") != std::string::npos, c.read) << out;
		ASSERT_FALSE(log.messages().empty());
		EXPECT_TRUE(log.containsSubstring("model file " + path + " " + c.refusal)) << log.messages()[0].text;
		EXPECT_EQ(adapter::CallCount("NNModelLoadFromBuffer"), 0);
		EXPECT_FALSE(network.GetLoadFlag());
		EXPECT_EQ(network.Manager(), nullptr);
		log.clear();
	}
	// Put back as listed, it loads.
	adapter::Reset();
	kxtest::adapter::StageVendorRoot(root.path(), true);
	LoadedNetwork network(GRAPH_CLASSITY);
	EXPECT_EQ(LoadNpuModel(network), 0);
}

// The adapter's own code, 3, appears only in the log; the caller gets -1. The manager created for
// the load is destroyed and the lock released.
TEST_F(ModelLoaderTest, RefusedModelLeavesNoManagerBehind)
{
	adapter::RefuseModel(kx::net::kSuperResolution.modelName, 3);
	LoadedNetwork network(SUPER_RESOLUTION);
	EXPECT_EQ(LoadNpuModel(network), -1);
	EXPECT_TRUE(log.contains(6, "load from Files, ret=3"));
	EXPECT_FALSE(network.GetLoadFlag());
	EXPECT_EQ(network.Manager(), nullptr);
	EXPECT_EQ(adapter::LiveManagers(), 0);
	EXPECT_TRUE(network.LockFree());

	// Reset lifts the refusal, and the same network object can then be loaded: the failed attempt
	// left nothing in its way.
	adapter::Reset();
	EXPECT_EQ(LoadNpuModel(network), 0);
	EXPECT_EQ(adapter::LiveManagers(), 1);
}

TEST_F(ModelLoaderTest, FailedInitDropsTheEngineWrapperButNotEarlierNetworks)
{
	LoadedNetwork earlier(CODE_DETECT);
	ASSERT_EQ(LoadNpuModel(earlier), 0);
	// A weak pointer watches the wrapper without keeping it alive.
	std::weak_ptr<pm::LibWrapper> original = wrapper;

	LoadedNetwork invalid(MODEL_NONE);
	EXPECT_EQ(LoadNpuModel(invalid), -1);
	EXPECT_TRUE(log.contains(6, "modelType is invalid modelType is 4"));
	EXPECT_TRUE(log.contains(6, "get input and out tensor info failed"));
	EXPECT_TRUE(log.contains(6, "init detect_quantized model fail!"));
	// The engine slot points at the fixture's member, so the failed load empties that very
	// pointer.
	EXPECT_EQ(wrapper, nullptr);
	EXPECT_EQ(adapter::LiveManagers(), 1); // the invalid load's manager is destroyed
	// The one call is the earlier network's; the invalid load stops before a model is handed over.
	EXPECT_EQ(adapter::CallCount("NNModelLoadFromBuffer"), 1);

	// The earlier network still reaches the adapter through the wrapper it holds.
	ASSERT_FALSE(original.expired());
	ASSERT_TRUE(earlier.SetupModel());
	EXPECT_EQ(earlier.RunModel(), 0);
	earlier.TeardownModel();
	// The destructor calls UnloadModel again at the end of the test, so unloading twice has to be
	// harmless.
	earlier.UnloadModel();
	EXPECT_EQ(adapter::LiveManagers(), 0);

	// Without a wrapper nothing reaches the adapter, and the file is not read.
	LoadedNetwork later(CODE_CLASSITY);
	adapter::ClearCalls();
	testing::internal::CaptureStdout();
	EXPECT_EQ(LoadNpuModel(later), -1);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_TRUE(log.contains(6, "no adapter library open: the regionClassify model is not loaded"));
	EXPECT_TRUE(adapter::Calls().empty());
}

// No loaded network shares the wrapper here, so emptying the slot drops its last owner. The
// invalid network is still in scope at that point and must not hold a reference.
TEST_F(ModelLoaderTest, FailedInitAloneDestroysTheWrapper)
{
	std::weak_ptr<pm::LibWrapper> original = wrapper;
	LoadedNetwork invalid(MODEL_NONE);
	EXPECT_EQ(LoadNpuModel(invalid), -1);
	EXPECT_TRUE(original.expired());
	EXPECT_TRUE(log.contains(4, "enter ~LibWrapper()"));
	EXPECT_EQ(adapter::LiveManagers(), 0);
}

TEST_F(ModelLoaderTest, FileLengthAndRead)
{
	std::string path = root.file("model.bin");
	WriteFile(path, "0123456789");
	testing::internal::CaptureStdout();
	EXPECT_EQ(GetFileLength(path.c_str()), 10);
	EXPECT_EQ(GetFileLength(nullptr), 0);
	EXPECT_EQ(GetFileLength(root.file("absent").c_str()), 0);
	char buffer[10];
	EXPECT_EQ(ReadFile(path.c_str(), buffer, 10), 0);
	EXPECT_EQ(std::string(buffer, 10), "0123456789");
	std::string out = testing::internal::GetCapturedStdout();
	// The exact text also shows that the null path is measured as 0 without a message, while the
	// absent file is named.
	EXPECT_EQ(out, "open file " + root.file("absent") + " failed\nread " + path + " success!\n");

	// The file shrinks between measuring and reading.
	WriteFile(path, "0123");
	testing::internal::CaptureStdout();
	// Ten bytes are asked of a file that now has four, so the read fails and reports both numbers.
	EXPECT_EQ(ReadFile(path.c_str(), buffer, 10), -1);
	EXPECT_EQ(ReadFile(nullptr, buffer, 10), -1);
	EXPECT_EQ(ReadFile(path.c_str(), buffer, 0), -1);
	out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("Error: read 4, but want to read: 10\n"), std::string::npos) << out;
	EXPECT_NE(out.find("invalid file name: "), std::string::npos) << out;
	EXPECT_EQ(std::string(buffer, 4), "0123");
	// These two functions report on stdout only; the log stays empty.
	EXPECT_TRUE(log.messages().empty());
}
