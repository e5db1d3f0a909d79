// SPDX-License-Identifier: Apache-2.0
// Every refusal of the adapter: a failure result and a message on standard error, never a crash.
#include "AdapterHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using kxtest::LoadRecords;
using kxtest::LoadedSession;
using kxtest::TensorDecl;

namespace {

// Feeds the adapter damaged model containers, contradictory records and bad call arguments, and
// checks that the calls fail without taking the process down. The load tests spoil a copy of one
// good fixture or its records and offer the result to a fresh manager. The tensor and run tests
// load the same model intact in a LoadedSession and spoil a later call instead. Standard error is
// captured around the refused calls; GoogleTest allows one capture at a time, so each has to be
// read before the next begins.
const std::vector<TensorDecl> kPairIn = {{"x", {1, 2, 3, 1}}};
// The position here is the index the tensor's record carries: y is output 0 with 1 * 2 * 3 * 2 =
// 12 elements, z is output 1 with 18. Cases below depend on the two differing in size and index.
const std::vector<TensorDecl> kPairOut = {{"y", {1, 2, 3, 2}}, {"z", {1, 2, 3, 3}}};

// Reads the fixture anew on each call, so a caller can edit its string without affecting another
// case.
std::string PairBytes()
{
	return kxtest::ReadBytes(std::string(KX_TEST_SOURCE_DIR) + "/fixtures/tinyPair.bin");
}

// Overwrites four existing bytes of b with v, lowest byte first. The string does not grow, so at +
// 4 must not exceed its size. For example, the header size case writes 57 + 3 * 56 = 225 as e1 00
// 00 00.
void PutU32(std::string& b, size_t at, uint32_t v)
{
	for (int i = 0; i < 4; ++i)
		b[at + i] = char((v >> (8 * i)) & 0xff);
}

// One way to spoil a load. Either editor may be null. Where both are set they make the same change
// on both sides, so container and records still agree and only the graph contradicts them: z gets
// C = 2 in both while the graph still yields 3.
struct LoadCase
{
	const char* what;
	// Applied before the records are built, so modelSize follows the edited length: a container
	// cut by one byte is announced at its real, shorter size.
	std::function<void(std::string& bytes)> editBytes;
	// Applied to finished records, so they can contradict sound bytes. Turning y from 1x2x3x2 into
	// 1x3x2x2 keeps 12 elements, which a comparison of sizes alone would let through.
	std::function<void(NNModelLoadConfig& c, LoadRecords& r)> editRecords;
};

// Container offsets: magic 0, version 4, header size 8, name 12, counts 44/48, graph size 52,
// tensor records from 56 (56 bytes each: name, dims at +32, scale at +48, offset at +52).
const LoadCase kLoadCases[] = {
	{"wrong magic", [](std::string& b) { b[0] = 'X'; }, nullptr},
	{"wrong version", [](std::string& b) { PutU32(b, 4, 2); }, nullptr},
	{"truncated by one byte", [](std::string& b) { b.pop_back(); }, nullptr},
	{"only the header", [](std::string& b) { b.resize(56 + 3 * 56); }, nullptr},
	{"shorter than a header", [](std::string& b) { b.resize(20); }, nullptr},
	{"trailing bytes", [](std::string& b) { b += "xx"; }, nullptr},
	{"foreign bytes", [](std::string& b) { b.assign(b.size(), 'A'); }, nullptr},
	{"graph is not ONNX", [](std::string& b) { memset(&b[56 + 3 * 56], 0x5a, b.size() - (56 + 3 * 56)); }, nullptr},
	{"header size off", [](std::string& b) { PutU32(b, 8, 57 + 3 * 56); }, nullptr},
	{"four outputs", [](std::string& b) { PutU32(b, 48, 4); }, nullptr},
	{"zero dimension", [](std::string& b) { PutU32(b, 56 + 32, 0); }, nullptr},
	{"huge tensor",
     [](std::string& b) {
		 for (int i = 0; i < 4; ++i)
			 PutU32(b, 56 + 32 + 4 * i, 60000);
	 },
     nullptr},
	{"zero scale", [](std::string& b) { PutU32(b, 56 + 48, 0); }, nullptr},
	{"declared output shape not the graph's",
     [](std::string& b) { PutU32(b, 56 + 2 * 56 + 32 + 12, 2); }, // z: C 3 -> 2
     [](NNModelLoadConfig&, LoadRecords& r) { r.out[1].dims[3] = 2; }},
	{"output record of the same size in another shape", nullptr,
     [](NNModelLoadConfig&, LoadRecords& r) {
		 r.out[0].dims[1] = 3;
		 r.out[0].dims[2] = 2;
	 }},
	{"model name differs", nullptr, [](NNModelLoadConfig& c, LoadRecords&) { c.modelName = "codeDetect"; }},
	{"null model bytes", nullptr, [](NNModelLoadConfig& c, LoadRecords&) { c.modelData = nullptr; }},
	{"zero size", nullptr, [](NNModelLoadConfig& c, LoadRecords&) { c.modelSize = 0; }},
	{"negative size", nullptr, [](NNModelLoadConfig& c, LoadRecords&) { c.modelSize = -5; }},
	{"size one byte short", nullptr, [](NNModelLoadConfig& c, LoadRecords&) { c.modelSize -= 1; }},
	{"foreign tag", nullptr, [](NNModelLoadConfig& c, LoadRecords&) { c.tag = 0x12345678; }},
	{"null model name", nullptr, [](NNModelLoadConfig& c, LoadRecords&) { c.modelName = nullptr; }},
	{"input count", nullptr, [](NNModelLoadConfig& c, LoadRecords&) { c.inputCount = 2; }},
	{"output count", nullptr, [](NNModelLoadConfig& c, LoadRecords&) { c.outputCount = 1; }},
	{"null output records", nullptr, [](NNModelLoadConfig& c, LoadRecords&) { c.outputs = nullptr; }},
	{"null record", nullptr, [](NNModelLoadConfig&, LoadRecords& r) { r.outPtr[1] = nullptr; }},
	{"record name", nullptr, [](NNModelLoadConfig&, LoadRecords& r) { r.out[0].name = "z"; }},
	{"record without name", nullptr, [](NNModelLoadConfig&, LoadRecords& r) { r.in[0].name = nullptr; }},
	{"record index", nullptr, [](NNModelLoadConfig&, LoadRecords& r) { r.out[1].index = 0; }},
	{"record dims in create order", nullptr,
     [](NNModelLoadConfig&, LoadRecords& r) {
		 r.out[1].dims[1] = 3;
		 r.out[1].dims[2] = 3;
		 r.out[1].dims[3] = 2;
	 }},
	{"records swapped", nullptr, [](NNModelLoadConfig&, LoadRecords& r) { std::swap(r.outPtr[0], r.outPtr[1]); }},
};

} // namespace

// Gives every case its own manager, so nothing from an earlier refusal can influence a later one.
// A failed EXPECT does not end the loop, which is why each message carries the case's label.
TEST(CpuAdapterRefusal, LoadRefusals)
{
	for (const LoadCase& c : kLoadCases) {
		std::string bytes = PairBytes();
		// The editors index into the string without bounds checks, so an unread fixture has to
		// stop the test here.
		ASSERT_FALSE(bytes.empty());
		if (c.editBytes)
			c.editBytes(bytes);
		// LoadRecords takes its own copy of the bytes; an edit to the local string after this line
		// would not reach the adapter.
		LoadRecords records("tinyPair", bytes, kPairIn, kPairOut);
		if (c.editRecords)
			c.editRecords(records.config, records);
		NNModelManager* m = NNModelManagerCreateWithConfig(nullptr);
		// Capturing starts after the manager exists, so the message checked below can only come
		// from the load.
		testing::internal::CaptureStderr();
		int r = NNModelLoadFromBuffer(m, &records.config, 1);
		std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(r, 0) << c.what;
		EXPECT_NE(err.find("PmNNAdapter: "), std::string::npos) << c.what;
		// Nothing of a refused model is left to run or to make tensors for.
		NNTensorBufferConfig tr = kxtest::CreateRecord(kPairIn[0], "x", 0);
		// This capture just keeps the expected messages out of the test's output; its text is
		// dropped.
		testing::internal::CaptureStderr();
		EXPECT_EQ(NNTensorBufferCreateWithConfig(m, &tr), nullptr) << c.what;
		EXPECT_NE(NNModelRun(m, "tinyPair", nullptr, 1, nullptr, 2, 1000), 0) << c.what;
		testing::internal::GetCapturedStderr();
		NNModelManagerDestroy(m);
	}
}

// A declared tensor beyond 2^24 elements is refused before anything is allocated for it.
TEST(CpuAdapterRefusal, HugeTensorIsRefusedUnread)
{
	std::string bytes = PairBytes();
	ASSERT_FALSE(bytes.empty());
	const uint32_t dims[4] = {1, 2048, 4096, 4}; // 2^25 elements, each dimension allowed
	// Overwrites the dimensions of x, the first tensor record, at offsets 88 to 100.
	for (int i = 0; i < 4; ++i)
		PutU32(bytes, 56 + 32 + 4 * i, dims[i]);
	// The record repeats the container's dimensions; otherwise the load could be refused for the
	// mismatch and never show the size limit. The exact message is checked for the same reason.
	LoadRecords records("tinyPair", bytes, {{"x", {1, 2048, 4096, 4}}}, kPairOut);
	NNModelManager* m = NNModelManagerCreateWithConfig(nullptr);
	testing::internal::CaptureStderr();
	EXPECT_NE(NNModelLoadFromBuffer(m, &records.config, 1), 0);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("tensor x is too large"), std::string::npos);
	NNModelManagerDestroy(m);
}

// Leaves out one argument at a time while the rest stay valid, then loads with the same manager
// and records to show that the refusals left both usable.
TEST(CpuAdapterRefusal, LoadWithoutManagerOrRecords)
{
	std::string bytes = PairBytes();
	LoadRecords records("tinyPair", bytes, kPairIn, kPairOut);
	NNModelManager* m = NNModelManagerCreateWithConfig(nullptr);
	// One capture spans the three refused loads, so the prefix is looked for in their joint
	// output.
	testing::internal::CaptureStderr();
	EXPECT_NE(NNModelLoadFromBuffer(nullptr, &records.config, 1), 0);
	EXPECT_NE(NNModelLoadFromBuffer(m, nullptr, 1), 0);
	EXPECT_NE(NNModelLoadFromBuffer(m, &records.config, 0), 0);
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("PmNNAdapter: "), std::string::npos);
	EXPECT_EQ(NNModelLoadFromBuffer(m, &records.config, 1), 0) << "the same records load when they are sound";
	NNModelManagerDestroy(m);
	// Functions that return nothing accept null without harm.
	NNModelUnload(nullptr);
	NNModelManagerDestroy(nullptr);
	NNTensorBufferDestroy(nullptr);
	testing::internal::CaptureStderr();
	EXPECT_EQ(NNTensorBufferGetData(nullptr), nullptr);
	testing::internal::GetCapturedStderr();
}

// Asks a loaded model for tensors it does not declare. Each record has a single fault where
// possible: z with its right shape but index 0 instead of 1, or y with 18 elements instead of 12.
TEST(CpuAdapterRefusal, TensorCreationRefusals)
{
	LoadedSession s("tinyPair", PairBytes(), kPairIn, kPairOut);
	ASSERT_TRUE(s.ok());
	struct Case
	{
		const char* what;
		TensorDecl decl;
		// Kept apart from decl.name because CreateRecord takes the record's name from this
		// pointer, and a std::string could not stand for null.
		const char* name;
		int32_t index;
	} cases[] = {
		{"unknown name", {"w", {1, 2, 3, 1}}, "w", 0},
		{"wrong size", {"y", {1, 2, 3, 3}}, "y", 0},
		{"wrong index", {"z", {1, 2, 3, 3}}, "z", 0},
		{"negative index", {"x", {1, 2, 3, 1}}, "x", -1},
		{"zero dimension", {"x", {1, 0, 3, 1}}, "x", 0},
		{"overflowing dimensions", {"x", {65536, 65536, 65536, 65536}}, "x", 0},
		{"null name", {"x", {1, 2, 3, 1}}, nullptr, 0},
	};
	// The overflow case multiplies 65536 four times, which is 2^64 and wraps to 0 in 64 bits,
	// although each dimension fits an int32_t.
	for (const Case& c : cases) {
		NNTensorBufferConfig r = kxtest::CreateRecord(c.decl, c.name, c.index);
		testing::internal::CaptureStderr();
		EXPECT_EQ(NNTensorBufferCreateWithConfig(s.manager, &r), nullptr) << c.what;
		EXPECT_NE(testing::internal::GetCapturedStderr().find("PmNNAdapter: "), std::string::npos) << c.what;
	}
	testing::internal::CaptureStderr();
	EXPECT_EQ(NNTensorBufferCreateWithConfig(s.manager, nullptr), nullptr);
	// A sound record, so the null manager is the only reason left to refuse.
	NNTensorBufferConfig r = kxtest::CreateRecord(kPairIn[0], "x", 0);
	EXPECT_EQ(NNTensorBufferCreateWithConfig(nullptr, &r), nullptr);
	testing::internal::GetCapturedStderr();
}

// Varies one argument of an otherwise valid run per case. Tensors are real ones from the session,
// so the swapped and misplaced cases test whether a tensor fits its slot, not whether it exists.
TEST(CpuAdapterRefusal, RunRefusals)
{
	LoadedSession s("tinyPair", PairBytes(), kPairIn, kPairOut);
	ASSERT_TRUE(s.ok());
	NNTensorBuffer** in = s.inputs.data();
	NNTensorBuffer* swapped[2] = {s.outputs[1], s.outputs[0]};
	NNTensorBuffer* holes[2] = {s.outputs[0], nullptr};
	NNTensorBuffer* asInput[1] = {s.outputs[0]};
	struct Case
	{
		const char* what;
		NNModelManager* manager;
		const char* model;
		NNTensorBuffer** inputs;
		int inCount;
		NNTensorBuffer** outputs;
		int outCount;
	} cases[] = {
		{"no manager", nullptr, "tinyPair", in, 1, s.outputs.data(), 2},
		{"no model name", s.manager, nullptr, in, 1, s.outputs.data(), 2},
		{"unknown model", s.manager, "codeDetect", in, 1, s.outputs.data(), 2},
		{"no inputs", s.manager, "tinyPair", nullptr, 1, s.outputs.data(), 2},
		{"no outputs", s.manager, "tinyPair", in, 1, nullptr, 2},
		{"zero inputs", s.manager, "tinyPair", in, 0, s.outputs.data(), 2},
		{"too few outputs", s.manager, "tinyPair", in, 1, s.outputs.data(), 1},
		{"too many outputs", s.manager, "tinyPair", in, 1, s.outputs.data(), 3},
		{"missing output tensor", s.manager, "tinyPair", in, 1, holes, 2},
		{"outputs swapped", s.manager, "tinyPair", in, 1, swapped, 2},
		{"output given as input", s.manager, "tinyPair", asInput, 1, s.outputs.data(), 2},
	};
	// A marker in the first byte of y, set before the loop and checked after it, so a write there
	// by any of the refused runs would show unless it happened to be 42 again.
	s.output(0)[0] = 42;
	for (const Case& c : cases) {
		testing::internal::CaptureStderr();
		EXPECT_NE(NNModelRun(c.manager, c.model, c.inputs, c.inCount, c.outputs, c.outCount, 1000), 0) << c.what;
		EXPECT_NE(testing::internal::GetCapturedStderr().find("PmNNAdapter: "), std::string::npos) << c.what;
	}
	EXPECT_EQ(s.output(0)[0], 42) << "a refused run writes nothing";
	// The session's own arguments still run, so the refusals did not damage the loaded model or
	// its tensors.
	EXPECT_EQ(s.run(), 0);
}

// Unloading takes the model away but leaves the manager and tensors in place, so the run reaches
// the adapter with valid pointers and must fail because the model is gone.
TEST(CpuAdapterRefusal, RunAfterUnload)
{
	LoadedSession s("tinyPair", PairBytes(), kPairIn, kPairOut);
	ASSERT_TRUE(s.ok());
	NNModelUnload(s.manager);
	testing::internal::CaptureStderr();
	EXPECT_NE(s.run(), 0);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("not loaded"), std::string::npos);
}
