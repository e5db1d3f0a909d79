// SPDX-License-Identifier: Apache-2.0
#include "AdapterFixture.h"
#include "FailingAllocation.h"

#include "inference/ClassityUnit.h"
#include "inference/CodeDetectbase.h"
#include "inference/ImageResolutionBase.h"
#include "inference/NetworkTable.h"

#include <functional>

namespace adapter = kxtest::adapter;

namespace {

// One unit behind a common face, for tables over the four kinds.
struct UnitInfo
{
	const char* kind;
	const char* model;
	const char* file;
	// The exact size of the allocation to refuse when a test wants set-up to fail.
	size_t stagingBytes;
	// What load() returns when the staging buffer cannot be allocated: -1 for detection, 101 for
	// the other three.
	int32_t setupFailure;
};

struct AnyUnit : UnitInfo
{
	// A shared_ptr<void> made from a typed one keeps the original deleter, so the unit is
	// destroyed as its real type.
	std::shared_ptr<void> owner;
	std::function<int32_t()> load, unload;
	std::function<int32_t()> run; // the task operation on a suitable input
	std::function<bool()> loaded;
};

using kx::net::kCodeClassity;
using kx::net::kCodeDetect;
using kx::net::kGraphClassity;
using kx::net::kSuperResolution;

// The largest input and output of the four, and the enlarged region as bytes.
constexpr size_t kInputValues = size_t(kCodeDetect.input.Elements());
// The values of the three detection heads together, since the unit writes them into one array.
constexpr size_t kDetectValues = size_t(kCodeDetect.OutputElements());
constexpr int32_t kDetectCount = int32_t(kDetectValues);
constexpr size_t kEnlargedBytes = size_t(kSuperResolution.outputs[0].Elements());

// The units' float staging buffer: the network's input.
constexpr size_t StagingBytes(const kx::net::Geometry& net)
{
	return size_t(net.input.Elements()) * sizeof(float);
}

struct Buffers
{
	// Input and output have the size of the largest network, so one set of buffers fits whichever
	// unit is wrapped.
	std::vector<float> input = std::vector<float>(kInputValues, 0.25f);
	std::vector<float> output = std::vector<float>(kDetectValues, -7.0f);
	std::vector<uint8_t> bytes = std::vector<uint8_t>(kEnlargedBytes, 7);
};

template <typename Unit>
AnyUnit Wrap(Unit* unit, UnitInfo info, std::function<int32_t(Unit&, Buffers&)> run)
{
	// Takes ownership, so the Get functions must hand out a separate object for each call; two
	// owners of one object would delete it twice.
	std::shared_ptr<Unit> owned(unit);
	auto buffers = std::make_shared<Buffers>();
	AnyUnit face;
	// Fills only the descriptive base part; the owner and the closures are set below.
	static_cast<UnitInfo&>(face) = info;
	face.owner = owned;
	face.load = [owned] { return owned->LoadModel(); };
	face.unload = [owned] { return owned->UnloadModel(); };
	face.loaded = [owned] { return owned->GetLoadFlag(); };
	// The buffers are held by the closure, so they outlive this function and are reused by
	// repeated runs.
	face.run = [owned, buffers, run] { return run(*owned, *buffers); };
	return face;
}

// Tests keep tables in this order (detection, super-resolution, code, image), so a reordering here
// has to be followed there.
std::vector<AnyUnit> AllUnits()
{
	return {
		Wrap<CodeDetectbase>(
			GetCodeDetect(),
			{"detection", kCodeDetect.modelName, kCodeDetect.FileName(), StagingBytes(kCodeDetect), -1},
			[](CodeDetectbase& u, Buffers& b) { return u.CodeDetect(b.input.data(), b.output.data(), kDetectCount); }),
		Wrap<ImageResolutionBase>(GetImageResolutionBase(),
	                              {"super-resolution", kSuperResolution.modelName, kSuperResolution.FileName(),
	                               StagingBytes(kSuperResolution), 101},
	                              [](ImageResolutionBase& u, Buffers& b) {
									  return u.ImageResolutionDetect(b.input.data(), b.bytes.data(), 36864);
								  }),
		Wrap<CodeClassityBase>(
			GetCodeClassityBase(),
			{"code classification", kCodeClassity.modelName, kCodeClassity.FileName(), StagingBytes(kCodeClassity),
	         101},
			[](CodeClassityBase& u, Buffers& b) { return u.Process(b.input.data(), b.output.data(), 6); }),
		Wrap<GraphClassityBase>(
			GetGraphClassityBase(),
			{"image classification", kGraphClassity.modelName, kGraphClassity.FileName(), StagingBytes(kGraphClassity),
	         101},
			[](GraphClassityBase& u, Buffers& b) { return u.Process(b.input.data(), b.output.data(), 2); }),
	};
}

class UnitsTest : public AdapterFixture
{
protected:
	void TearDown() override
	{
		// Switches the failing allocation off even if an assertion ended the test early.
		kxtest::FailNothrowArrayAllocationsOf(0);
		AdapterFixture::TearDown();
	}
};

} // namespace

TEST_F(UnitsTest, BaseOperations)
{
	// Overrides only loading and unloading, so the calls below reach the base class defaults:
	// Init() gives 0, the load flag is true and a detection fails.
	struct Bare : CodeDetectbase
	{
		int32_t LoadModel() override { return 0; }
		int32_t UnloadModel() override { return 0; }
	} bare;
	float input[1] = {};
	uint8_t bytes[1] = {};
	EXPECT_EQ(bare.Init(), 0);
	EXPECT_TRUE(bare.GetLoadFlag());
	EXPECT_EQ(bare.CodeDetect(input, input, 1), -1);

	std::unique_ptr<CodeDetectbase> unit(GetCodeDetect());
	EXPECT_EQ(unit->Init(), 0);
	// The detection unit has no byte form of its own, so this call ends in the base class as well;
	// with the one above, that makes the two messages counted next.
	EXPECT_EQ(unit->CodeDetect(input, bytes, 1), -1);
	EXPECT_EQ(log.count(6, "Encode error: base class virtual function"), 2);
	// Neither Init() nor the refused detection may load a model on the way.
	EXPECT_TRUE(adapter::Calls().empty());
	EXPECT_FALSE(unit->GetLoadFlag());
	EXPECT_TRUE(log.contains(4, "code detect base GetLoadFlag, flag = 0"));
}

TEST_F(UnitsTest, SecondLoadReturnsAtOnce)
{
	for (AnyUnit& unit : AllUnits()) {
		SCOPED_TRACE(unit.kind);
		ASSERT_EQ(unit.load(), 0);
		EXPECT_TRUE(unit.loaded());
		// From here on only the second load is recorded, and it must not reach the adapter at all.
		adapter::ClearCalls();
		EXPECT_EQ(unit.load(), 0);
		EXPECT_TRUE(adapter::Calls().empty());
		EXPECT_EQ(unit.unload(), 0);
		EXPECT_FALSE(unit.loaded());
	}
	EXPECT_TRUE(log.contains(4, "EdgeDetectNpu model already loadedret: 0"));
	EXPECT_EQ(adapter::LiveManagers(), 0);
	EXPECT_EQ(adapter::LiveTensors(), 0);
}

TEST_F(UnitsTest, MissingModelFileLeavesTheUnitUnloaded)
{
	// In the order of AllUnits(); both classifiers log the same text.
	const char* failures[] = {"load edge detect model failed, ret: -1", "load ImageResolutionNpu model failed, ret: -1",
	                          "load CodeClassityNpu model failed, ret: -1",
	                          "load CodeClassityNpu model failed, ret: -1"};
	int i = 0;
	for (AnyUnit& unit : AllUnits()) {
		SCOPED_TRACE(unit.kind);
		remove(ModelPath(unit.file).c_str());
		// Holds back what the load prints to standard output. Each capture must be closed before
		// the next one starts.
		testing::internal::CaptureStdout();
		EXPECT_EQ(unit.load(), -1);
		testing::internal::GetCapturedStdout();
		EXPECT_FALSE(unit.loaded());
		EXPECT_TRUE(log.contains(6, failures[i++]));
	}
}

TEST_F(UnitsTest, NeverLoadedUnitsUnloadWithoutTheAdapter)
{
	for (AnyUnit& unit : AllUnits())
		EXPECT_EQ(unit.unload(), 0) << unit.kind;
	EXPECT_TRUE(adapter::Calls().empty());
}

TEST_F(UnitsTest, TaskCallsLoadOnDemandAfterUnload)
{
	for (AnyUnit& unit : AllUnits()) {
		SCOPED_TRACE(unit.kind);
		ASSERT_EQ(unit.load(), 0);
		ASSERT_EQ(unit.run(), 0);
		ASSERT_EQ(unit.unload(), 0);
		// Forgets the first load and run, so the counts below belong to the task call alone.
		adapter::ClearCalls();
		EXPECT_EQ(unit.run(), 0);
		// The unit stays loaded after a task that loaded it on demand; the caller still has to
		// unload it.
		EXPECT_TRUE(unit.loaded());
		EXPECT_EQ(adapter::CallCount("NNModelLoadFromBuffer"), 1);
		EXPECT_EQ(adapter::CallCount("NNModelRun"), 1);
		EXPECT_EQ(unit.unload(), 0);
	}
}

TEST_F(UnitsTest, RefusedDetectionModelIsReportedAsFailedSetUp)
{
	// The refusal surfaces differently: detection goes on to set-up and reports that, without a
	// load message, while the classifier stops at the load.
	adapter::RefuseModel(kCodeDetect.modelName);
	std::unique_ptr<CodeDetectbase> unit(GetCodeDetect());
	std::vector<float> input(kInputValues), output(kDetectValues);
	EXPECT_EQ(unit->CodeDetect(input.data(), output.data(), kDetectCount), -1);
	EXPECT_TRUE(log.contains(6, "code detection SetupModel fail"));
	EXPECT_FALSE(log.containsSubstring("load code detect model failed"));
	EXPECT_FALSE(unit->GetLoadFlag());

	adapter::RefuseModel(kCodeClassity.modelName);
	std::unique_ptr<CodeClassityBase> classifier(GetCodeClassityBase());
	EXPECT_EQ(classifier->Process(input.data(), output.data(), 6), -1);
	EXPECT_TRUE(log.contains(6, "load CodeClassityNpu model failed, ret: -1"));
}

TEST_F(UnitsTest, FailedSetUpLeavesTheUnitLoadedWithoutStagingBuffer)
{
	// What run() logs at priority 6 without a staging buffer. The byte form of super-resolution
	// logs its text at priority 3, so its entry is empty and skipped.
	const char* runFailures[] = {"memcpy_s FAIL", "", "fail to get inputbuffer", "fail to get inputbuffer"};
	int i = 0;
	for (AnyUnit& unit : AllUnits()) {
		SCOPED_TRACE(unit.kind);
		kxtest::FailNothrowArrayAllocationsOf(unit.stagingBytes);
		EXPECT_EQ(unit.load(), unit.setupFailure);
		EXPECT_TRUE(log.contains(6, "allocate input buffer failed"));
		// The model itself was loaded; only the set-up after it failed. The flag therefore stays
		// true, and the next task does not load again.
		EXPECT_TRUE(unit.loaded());
		// Memory is available again, yet the run must still fail: it does not make up for the
		// missing buffer.
		kxtest::FailNothrowArrayAllocationsOf(0);
		log.clear();
		EXPECT_EQ(unit.run(), -1);
		if (*runFailures[i]) {
			EXPECT_TRUE(log.contains(6, runFailures[i]));
		}
		++i;
		EXPECT_EQ(adapter::CallCount("NNModelRun"), 0);
		// Unloading ends it; the next task loads and sets up afresh.
		EXPECT_EQ(unit.unload(), 0);
		EXPECT_EQ(unit.run(), 0);
		EXPECT_EQ(unit.unload(), 0);
		// The successful run above was recorded, and the next unit expects a count of zero.
		adapter::ClearCalls();
	}
}

TEST_F(UnitsTest, DetectionDequantizesTheThreeHeads)
{
	// Each head's zero byte, one byte above it in head 0 and the lowest byte last in head 2.
	std::vector<std::vector<uint8_t>> heads;
	// A byte equal to the negated offset dequantizes to 0, so the whole output should be zero
	// except for the two bytes changed below.
	for (int32_t h = 0; h < kCodeDetect.outputCount; ++h)
		heads.emplace_back(size_t(kCodeDetect.outputs[h].Elements()), uint8_t(-kCodeDetect.outputs[h].offset));
	// (255 - 180) * 0.0786416 = 5.898 at output[5], as head 0 comes first in the output.
	heads[0][5] = 255;
	// Byte 0 with offset -179 gives -179 * 0.0846608, about -15.15. It must be the very last
	// value, which shows that head 2 ends the output.
	heads[2].back() = 0;
	for (int32_t h = 0; h < kCodeDetect.outputCount; ++h)
		adapter::SetOutput(kCodeDetect.modelName, h, heads[size_t(h)]);
	std::unique_ptr<CodeDetectbase> unit(GetCodeDetect());
	std::vector<float> input(kInputValues, 100.0f), output(kDetectValues, 9.0f);
	ASSERT_EQ(unit->CodeDetect(input.data(), output.data(), 0), 0);
	EXPECT_NEAR(output[5], 5.898, 1e-3);
	EXPECT_FLOAT_EQ(output.back(), float(-179.0 * double(0.08466082811355591f)));
	// The two special values are checked, so they are cleared to let one loop cover the rest. The
	// array started at 9, so an unwritten element would show up.
	output[5] = 0.0f;
	output.back() = 0.0f;
	for (size_t i = 0; i < output.size(); ++i)
		ASSERT_EQ(output[i], 0.0f) << i;
	// Detection quantizes by the pixel rule: 100.0 becomes 100.
	EXPECT_EQ(adapter::Calls("NNModelRun")[0].inputBytes[0], 100);
	unit->UnloadModel();
}

TEST_F(UnitsTest, ClassifiersAndSuperResolutionConvertTheirOutputs)
{
	// 142 is the zero point, and byte 0 gives -142 * 0.295452 = -41.954.
	adapter::SetOutput(kCodeClassity.modelName, 0, {142, 0, 255, 1, 2, 3});
	adapter::SetOutput(kGraphClassity.modelName, 0, {140, 255});
	adapter::SetOutputFunction(kSuperResolution.modelName,
	                           [](const std::vector<uint8_t>&, int, std::vector<uint8_t>& bytes) {
								   // Odd positions get 255 and even ones i % 251, so position 1
								   // holds 255 and position 250 holds 250, the two looked at
								   // below.
								   for (size_t i = 0; i < bytes.size(); ++i)
									   bytes[i] = uint8_t(i % 2 ? 255 : i % 251);
							   });
	// Passed to all three units, so it must be no shorter than the input of any of them.
	std::vector<float> input(size_t(kGraphClassity.input.Elements()), 0.5f);

	std::unique_ptr<CodeClassityBase> code(GetCodeClassityBase());
	std::vector<float> scores(8, 9.0f);
	ASSERT_EQ(code->Process(input.data(), scores.data(), 8), 0);
	EXPECT_EQ(scores[0], 0.0f);
	EXPECT_NEAR(scores[1], -41.954, 1e-3);
	EXPECT_EQ(scores[6], 9.0f); // six scores at most
	// The classifier uses the unit rule, where 0.5 falls just short of 128 and truncates to 127.
	EXPECT_EQ(adapter::Calls("NNModelRun")[0].inputBytes[0], 127);

	std::unique_ptr<GraphClassityBase> graph(GetGraphClassityBase());
	ASSERT_EQ(graph->Process(input.data(), scores.data(), 2), 0);
	EXPECT_EQ(scores[0], 0.0f);
	EXPECT_FLOAT_EQ(scores[1], float(115) * 0.16856029629707336f);

	std::unique_ptr<ImageResolutionBase> resolution(GetImageResolutionBase());
	std::vector<float> enlarged(kEnlargedBytes);
	std::vector<uint8_t> bytes(kEnlargedBytes);
	// Both forms on one unit: floats come out scaled, so 255 * 0.00390927 = 0.99686, while bytes
	// come out as the model wrote them.
	ASSERT_EQ(resolution->ImageResolutionDetect(input.data(), enlarged.data(), 0), 0);
	ASSERT_EQ(resolution->ImageResolutionDetect(input.data(), bytes.data(), 0), 0);
	EXPECT_NEAR(enlarged[1], 0.99686, 1e-5);
	EXPECT_EQ(bytes[1], 255);
	EXPECT_EQ(bytes[250], 250);
	EXPECT_FLOAT_EQ(enlarged[250], float(250 * double(0.003909265156835318f)));
	EXPECT_TRUE(log.contains(4, "ImageResolutionInference uint"));

	code->UnloadModel();
	graph->UnloadModel();
	resolution->UnloadModel();
	EXPECT_EQ(adapter::LiveTensors(), 0);
}

TEST_F(UnitsTest, FailedRunsAreReported)
{
	// The empty name makes the runs of all three models used here fail.
	adapter::FailRun("");
	std::vector<float> input(kInputValues), output(kDetectValues);
	std::vector<uint8_t> bytes(kEnlargedBytes);
	std::unique_ptr<CodeDetectbase> detect(GetCodeDetect());
	std::unique_ptr<CodeClassityBase> code(GetCodeClassityBase());
	std::unique_ptr<ImageResolutionBase> resolution(GetImageResolutionBase());
	EXPECT_EQ(detect->CodeDetect(input.data(), output.data(), kDetectCount), -1);
	EXPECT_EQ(code->Process(input.data(), output.data(), 6), -1);
	EXPECT_EQ(resolution->ImageResolutionDetect(input.data(), output.data(), 0), -1);
	for (const char* message : {"run code detect model fail", "do code detect failed", "run model fail",
	                            "Do CodeClassification failed", "run db model fail", "Do Resolution Detect failed"})
		EXPECT_TRUE(log.contains(6, message)) << message;
	// A null input fails the copy.
	EXPECT_EQ(detect->CodeDetect(nullptr, output.data(), kDetectCount), -1);
	EXPECT_EQ(resolution->ImageResolutionDetect(nullptr, bytes.data(), 0), -1);
	// One from each unit: the copy into the staging buffer fails before any run is tried.
	EXPECT_EQ(log.count(6, "memcpy_s FAIL"), 2);
	detect->UnloadModel();
	code->UnloadModel();
	resolution->UnloadModel();
}
