// SPDX-License-Identifier: Apache-2.0
// Faults of the adapter and of the model files, one row each: while the fault lasts the entry
// points fail with their messages and nothing crashes; once it is gone the next frames scan
// correctly again; after DeInit the adapter holds nothing.
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace kxtest;

namespace {

const std::string kText = "https://example.com/kx/faults";
const cv::Size kFrame(640, 480);

struct Scene
{
	cv::Mat frame;
	std::vector<std::vector<uint8_t>> heads;
};

Scene Centred()
{
	Scene s;
	cv::Mat code = RenderQr(kText, 180);
	int x = (kFrame.width - code.cols) / 2, y = (kFrame.height - code.rows) / 2;
	s.frame = FrameWith(code, kFrame, x, y);
	s.heads = DetectorBytes(cv::Rect(x, y, code.cols, code.rows), kFrame);
	return s;
}

// What one frame gave through both scanning entry points.
struct Outcome
{
	int32_t process = -2;
	std::string text;
	int32_t classify = -2;
	int32_t cls = -1;
};

class Faults;

struct FaultCase
{
	const char* name;
	std::function<void(Faults&)> inject;
	std::function<void(Faults&)> remove;
	int32_t init;                                      // what Init returns while the fault lasts (1: any nonzero)
	bool processFails;                                 // Process returns -1 on every frame while it lasts
	bool classifyFails;                                // GraphClassifyProcess returns -1 on every frame
	std::vector<std::pair<int, std::string>> messages; // logged while the fault lasts (prefixes)
	bool reinit; // recovery needs DeInit and Init (the adapter wrapper was let go)
};

class Faults : public Engine, public ::testing::WithParamInterface<FaultCase>
{
public:
	Faults() { initInSetUp = false; }

	std::string modelFile(const std::string& name) const { return vendor.path() + "/etc/KXscanCode/" + name; }
	std::string adapterLink() const { return vendor.path() + "/lib64/libPmNNAdapter.so"; }

	void writeModel(const std::string& name, const std::string& bytes)
	{
		std::ofstream(modelFile(name), std::ios::binary | std::ios::trunc) << bytes;
	}

	void useSecondVendorRoot()
	{
		ASSERT_FALSE(adapter::StageVendorRoot(secondVendor.path(), true).empty());
		setenv("KX_VENDOR_ROOT", secondVendor.path().c_str(), 1);
	}

	void linkAdapter(const std::string& target)
	{
		unlink(adapterLink().c_str());
		ASSERT_EQ(symlink(target.c_str(), adapterLink().c_str()), 0);
	}

	Outcome scan(const Scene& s)
	{
		Outcome o;
		ScriptDetection(s.heads);
		CodeInfoResult result{};
		PointLocationInfo location{};
		o.process = Process(handle, s.frame.data, s.frame.cols, s.frame.rows, 1, 1, &result, &location);
		if (result.deCodeResultLen > 0 && result.deCodeResultLen <= 1000)
			o.text.assign(result.deCodeResult, static_cast<size_t>(result.deCodeResultLen));
		o.classify = GraphClassifyProcess(handle, s.frame.data, s.frame.cols, s.frame.rows, 1, 1, &o.cls, nullptr);
		return o;
	}

	TempDir secondVendor;

	static bool Correct(const Outcome& o) { return o.process == 0 && o.text == kText && o.classify == 0 && o.cls == 0; }

	bool logged(int priority, const std::string& prefix) const
	{
		for (const auto& m : log.messages())
			if (m.priority == priority && m.text.rfind(prefix, 0) == 0)
				return true;
		return false;
	}

	// The managers and tensors still held by the adapter copy at path (the nosym variant is a
	// library of its own, with its own records).
	// Once the engine lets go of the nosym copy it would be unloaded, its records with it; the
	// test holds it open to read them at the end.
	static void HoldNosymCopy()
	{
		static void* held = nullptr;
		if (!held)
			held = dlopen(KX_NOSYM_ADAPTER, RTLD_NOW | RTLD_NOLOAD);
	}

	static int LiveIn(const char* path, const char* symbol)
	{
		void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
		if (!h)
			return 0; // never loaded: holds nothing
		auto fn = reinterpret_cast<int (*)()>(dlsym(h, symbol));
		int n = fn ? fn() : -1;
		dlclose(h);
		return n;
	}
};

const char* const kLiveManagers = "_ZN6kxtest7adapter12LiveManagersEv";
const char* const kLiveTensors = "_ZN6kxtest7adapter11LiveTensorsEv";

const FaultCase kCases[] = {
	{"AdapterLibraryMissing",
     [](Faults& f) { unlink(f.adapterLink().c_str()); },
     [](Faults& f) { f.linkAdapter(adapter::LibraryPath()); },
     -4,
     true,
     true,
     {{6, "getHandle(), failed to load lib "}, {6, "invoke(), failed to load sym "}},
     false},
	// An adapter library once opened stays loaded for the life of the process, so the fault is
	// gone only with a vendor root whose library is a whole one.
	{"RunFunctionMissing",
     [](Faults& f) { f.linkAdapter(KX_NOSYM_ADAPTER); },
     [](Faults& f) { f.useSecondVendorRoot(); },
     0,
     true,
     true,
     {{6, "invoke(), failed to load sym NNModelRun : "}},
     true},
	{"DetectionModelRefused",
     [](Faults&) { adapter::RefuseModel("codeDetect", -3); },
     [](Faults&) { adapter::RefuseModel("codeDetect", 0); },
     -1,
     true,
     false,
     {{6, "load from Files, ret=-3"}, {6, "load edge detect model failed, ret: -1"}},
     false},
	{"ClassifierModelRefused",
     [](Faults&) { adapter::RefuseModel("graphClassity", -1); },
     [](Faults&) { adapter::RefuseModel("graphClassity", 0); },
     -1,
     false,
     true,
     {{6, "load from Files, ret=-1"}},
     false},
	{"EveryRunFails",
     [](Faults&) { adapter::FailRun("", 1); },
     [](Faults&) { adapter::FailRun("", 0); },
     0,
     true,
     true,
     {{6, "NpuNetwork::NNModelRun run failed, ret is -1 \n"}},
     false},
	{"TensorsCannotBeCreated",
     [](Faults&) { adapter::FailTensorCreation(""); },
     [](Faults&) { adapter::AllowTensorCreation(""); },
     0,
     true,
     true,
     {},
     false},
	{"ManagerCannotBeCreated",
     [](Faults&) { adapter::FailManagerCreation(true); },
     [](Faults&) { adapter::FailManagerCreation(false); },
     -4,
     true,
     true,
     {{6, "load from Files, ret=-1"}, {6, "QRCodeDetect not detect code"}},
     false},
	{"DetectionModelFileMissing",
     [](Faults& f) { unlink(f.modelFile("codeDetect_quantized.bin").c_str()); },
     [](Faults& f) { f.writeModel("codeDetect_quantized.bin", adapter::ModelFileBytes("codeDetect_quantized.bin")); },
     -1,
     true,
     false,
     {{6, "load from Files, ret=-1"}},
     false},
	{"SuperResolutionModelFileEmpty",
     [](Faults& f) { f.writeModel("codeResolution_quantized.bin", ""); },
     [](Faults& f) {
		 f.writeModel("codeResolution_quantized.bin", adapter::ModelFileBytes("codeResolution_quantized.bin"));
	 },
     -1,
     false,
     false,
     {{6, "load from Files, ret=-1"}},
     false},
	{"ClassifierModelFileTruncated",
     [](Faults& f) {
		 adapter::RequireWholeModels(true);
		 std::string whole = adapter::ModelFileBytes("graphClassify_quantized.bin");
		 f.writeModel("graphClassify_quantized.bin", whole.substr(0, whole.size() / 2));
	 },
     [](Faults& f) {
		 f.writeModel("graphClassify_quantized.bin", adapter::ModelFileBytes("graphClassify_quantized.bin"));
	 },
     -1,
     false,
     true,
     {{6, "load from Files, ret=-1"}},
     false},
	{"ClassifierModelFileDamaged",
     [](Faults& f) {
		 std::string bytes = adapter::ModelFileBytes("graphClassify_quantized.bin");
		 bytes[bytes.size() / 2] ^= 0x01;
		 f.writeModel("graphClassify_quantized.bin", bytes);
	 },
     [](Faults& f) {
		 f.writeModel("graphClassify_quantized.bin", adapter::ModelFileBytes("graphClassify_quantized.bin"));
	 },
     -1,
     false,
     true,
     {{6, "model file "}, {6, "load from Files, ret=-1"}},
     false},
	{"DetectionModelFileOverLarge",
     [](Faults& f) { ASSERT_EQ(truncate(f.modelFile("codeDetect_quantized.bin").c_str(), off_t(2000) << 20), 0); },
     [](Faults& f) { f.writeModel("codeDetect_quantized.bin", adapter::ModelFileBytes("codeDetect_quantized.bin")); },
     -1,
     true,
     false,
     {{6, "model file "}},
     false},
};

} // namespace

TEST_P(Faults, FailCleanlyAndRecover)
{
	const FaultCase& c = GetParam();
	const Scene scene = Centred();

	c.inject(*this);
	int32_t init = Init(&handle);
	HoldNosymCopy();
	if (c.init == 1)
		EXPECT_NE(init, 0);
	else
		EXPECT_EQ(init, c.init);
	for (int frame = 0; frame < 3; ++frame) {
		Outcome o = scan(scene);
		if (c.processFails)
			EXPECT_EQ(o.process, -1) << "frame " << frame;
		else
			EXPECT_TRUE(o.text.empty() || o.text == kText) << "frame " << frame << ": " << o.text;
		if (c.classifyFails)
			EXPECT_EQ(o.classify, -1) << "frame " << frame;
		else
			EXPECT_EQ(o.cls, 0) << "frame " << frame;
	}
	for (const auto& [priority, prefix] : c.messages)
		EXPECT_TRUE(logged(priority, prefix)) << prefix;

	c.remove(*this);
	if (c.reinit) {
		DeInit(handle);
		ASSERT_EQ(Init(&handle), 0);
	}
	for (int frame = 0; frame < 3; ++frame) {
		Outcome o = scan(scene);
		EXPECT_TRUE(Correct(o)) << "after the fault, frame " << frame << ": " << o.process << " '" << o.text << "' "
								<< o.classify << " " << o.cls;
	}

	EXPECT_EQ(DeInit(handle), 0);
	handle = nullptr;
	EXPECT_EQ(adapter::LiveManagers(), 0);
	EXPECT_EQ(adapter::LiveTensors(), 0);
	EXPECT_EQ(LiveIn(KX_NOSYM_ADAPTER, kLiveManagers), 0);
	EXPECT_EQ(LiveIn(KX_NOSYM_ADAPTER, kLiveTensors), 0);
	if (HasFailure())
		for (const auto& m : log.messages())
			if (m.priority == 6)
				printf("logged: %s\n", m.text.c_str());
}

INSTANTIATE_TEST_SUITE_P(Adapter, Faults, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A run that fails every nth time: each frame either scans correctly or fails, never with a
// wrong text, and the frames after the fault are all correct.
TEST_F(Faults, RunFailingEveryFifthCall)
{
	ASSERT_EQ(Init(&handle), 0);
	const Scene scene = Centred();
	adapter::FailRun("", 5); // a frame makes four runs
	int correct = 0, failed = 0;
	for (int frame = 0; frame < 12; ++frame) {
		Outcome o = scan(scene);
		EXPECT_TRUE(o.text.empty() || o.text == kText) << o.text;
		correct += Correct(o);
		failed += o.process == -1 || o.classify == -1;
	}
	EXPECT_GT(failed, 0);
	EXPECT_GT(correct, 0);
	EXPECT_TRUE(logged(6, "NpuNetwork::NNModelRun run failed, ret is -1 \n"));
	adapter::FailRun("", 0);
	for (int frame = 0; frame < 3; ++frame)
		EXPECT_TRUE(Correct(scan(scene)));
	EXPECT_EQ(DeInit(handle), 0);
	handle = nullptr;
	EXPECT_EQ(adapter::LiveManagers(), 0);
	EXPECT_EQ(adapter::LiveTensors(), 0);
}
