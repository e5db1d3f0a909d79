// SPDX-License-Identifier: Apache-2.0
// Version-2 containers: the quantization section refused when malformed or when it does not fit
// the graph, 8-bit networks against their float selves on each backend, and OpenCV's backend
// running a version-2 file in float.
#include "AdapterHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using kxtest::Fixture;
using kxtest::LoadedSession;
using kxtest::LoadRecords;
using kxtest::ScopedBackend;
using kxtest::SectionBytes;
using kxtest::TensorDecl;

namespace {

const std::vector<TensorDecl> kPairIn = {{"x", {1, 2, 3, 1}}};
const std::vector<TensorDecl> kPairOut = {{"y", {1, 2, 3, 2}}, {"z", {1, 2, 3, 3}}};
const std::vector<TensorDecl> kMixedIn = {{"x", {1, 4, 4, 1}}};
const std::vector<TensorDecl> kMixedOut = {{"y", {1, 1, 1, 3}}};

// tinyPair's own quantization: its input and outputs as the container has them, its weights
// exact (1, -1 and 2, 1, 0 are multiples of their scales).
SectionBytes PairSection()
{
	SectionBytes s;
	s.value("x", 0.5f, 10).value("y", 0.25f, 100).value("z", 1.0f, 0);
	return s.weights("wy", {1.0f / 127, 1.0f / 127}).weights("wz", {2.0f / 127, 1.0f / 127, 1.0f / 127});
}

// The load's refusal message, or empty when it loaded.
std::string Refusal(const char* name, const std::string& bytes, const std::vector<TensorDecl>& in,
                    const std::vector<TensorDecl>& out)
{
	LoadRecords records(name, bytes, in, out);
	NNModelManager* m = NNModelManagerCreateWithConfig(nullptr);
	testing::internal::CaptureStderr();
	const int result = NNModelLoadFromBuffer(m, &records.config, 1);
	std::string err = testing::internal::GetCapturedStderr();
	NNModelManagerDestroy(m);
	return result == 0 ? std::string() : err.empty() ? std::string("refused without a message") : err;
}

std::vector<const char*> OwnBackends()
{
	std::vector<const char*> out;
	for (const char* b : {"xnnpack", "onednn"})
		if (kxtest::BackendAvailable(b))
			out.push_back(b);
	return out;
}

std::string U32(uint32_t v)
{
	std::string s;
	for (int i = 0; i < 4; ++i)
		s += char((v >> (8 * i)) & 0xff);
	return s;
}

std::string F32(float f)
{
	uint32_t bits;
	memcpy(&bits, &f, sizeof bits);
	return U32(bits);
}

struct SectionCase
{
	const char* what;
	std::function<std::string()> section;
	const char* reason;
};

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Malformed sections, refused by every backend as the container is read.
const SectionCase kMalformed[] = {
	{"no section", [] { return std::string(); }, "quantization section: it does not start with KXQ8"},
	{"wrong magic", [] { return "KXQ9" + U32(0); }, "does not start with KXQ8"},
	{"count cut short", [] { return std::string("KXQ8\x01\x00"); }, "does not start with KXQ8 and an entry count"},
	{"more entries counted", [] { return PairSection().bytes(6); }, "an entry is cut short"},
	{"fewer entries counted", [] { return PairSection().bytes(4); }, "bytes after the last entry"},
	{"too many entries", [] { return SectionBytes().bytes(65537); }, "more than 65536"},
	{"zero scale", [] { return SectionBytes().value("y", 0.0f, 0).bytes(); }, "value y has an invalid scale"},
	{"negative scale", [] { return SectionBytes().value("y", -0.25f, 0).bytes(); }, "invalid scale"},
	{"NaN scale", [] { return SectionBytes().value("y", kNan, 0).bytes(); }, "invalid scale"},
	{"infinite scale", [] { return SectionBytes().value("y", kInf, 0).bytes(); }, "invalid scale"},
	{"subnormal scale", [] { return SectionBytes().value("y", 1e-40f, 0).bytes(); }, "invalid scale"},
	{"zero point 256", [] { return SectionBytes().value("y", 0.25f, 256).bytes(); }, "zero point outside 0 to 255"},
	{"zero point -1", [] { return SectionBytes().value("y", 0.25f, -1).bytes(); }, "zero point outside 0 to 255"},
	{"value cut short", [] { return SectionBytes().raw(std::string("\x01\x01y", 3) + F32(0.25f)).bytes(1); },
     "value y is cut short"},
	{"unknown kind", [] { return SectionBytes().raw(std::string("\x03\x01y", 3) + F32(0.25f) + U32(0)).bytes(1); },
     "unknown kind 3"},
	{"empty name", [] { return SectionBytes().raw(std::string("\x01\x00", 2) + F32(0.25f) + U32(0)).bytes(1); },
     "name is empty or holds a NUL"},
	{"name with a NUL", [] { return SectionBytes().value(std::string("y\0z", 3), 0.25f, 0).bytes(); },
     "name is empty or holds a NUL"},
	{"name runs past the end", [] { return SectionBytes().raw(std::string("\x01\x09yz", 4)).bytes(1); },
     "an entry is cut short"},
	{"a name twice", [] { return SectionBytes().value("y", 0.25f, 100).weights("y", {1.0f}).bytes(); },
     "y is named twice"},
	{"weights without scales", [] { return SectionBytes().weights("wy", {}).bytes(); }, "have 0 scales"},
	{"more scales than bytes",
     [] { return SectionBytes().raw(std::string("\x02\x02wy", 4) + U32(1000) + F32(1)).bytes(1); },
     "have 1000 scales, more than the section holds"},
	{"a weight scale of zero",
     [] {
		 return SectionBytes().weights("wy", {0.01f, 0.0f}).bytes();
	 },
     "weights wy have an invalid scale"},
};

// Well-formed sections that do not fit tinyPair's graph, refused by the lowering.
const SectionCase kMisfits[] = {
	{"an unknown tensor", [] { return PairSection().value("q", 1.0f, 0).bytes(); },
     "the quantization names q, which is no computed tensor of the graph"},
	{"an initializer as a tensor", [] { return PairSection().value("by", 1.0f, 0).bytes(); },
     "the quantization names by, which is no computed tensor"},
	{"unknown weights", [] { return PairSection().weights("wq", {1.0f}).bytes(); },
     "the quantization names weights wq, which no Conv, ConvTranspose or Gemm node uses"},
	{"weights of no weighted node",
     [] {
		 return PairSection().weights("by", {1.0f, 1.0f}).bytes();
	 },
     "the quantization names weights by, which no Conv"},
	{"a scale too few",
     [] { return SectionBytes().value("x", 0.5f, 10).value("y", 0.25f, 100).weights("wy", {0.01f}).bytes(); },
     "Conv node y: the quantization gives 1 weight scales for 2 output channels"},
	{"an 8-bit output of a float input",
     [] {
		 return SectionBytes().value("y", 0.25f, 100).weights("wy", {0.01f, 0.01f}).bytes();
	 },
     "Conv node y: its output is quantized but its input 0 is float"},
	{"an 8-bit output without weight scales",
     [] { return SectionBytes().value("x", 0.5f, 10).value("z", 1.0f, 0).bytes(); },
     "Conv node z: its output is quantized but its weights have no scales"},
	{"weight scales of a float output",
     [] {
		 return SectionBytes().value("x", 0.5f, 10).weights("wz", {1, 1, 1}).bytes();
	 },
     "Conv node z: its weights have scales but its output is not quantized"},
};

} // namespace

TEST(QuantizedModels, MalformedSectionsAreRefusedByEveryBackend)
{
	const std::string pair = Fixture("tinyPair.bin");
	ASSERT_FALSE(pair.empty());
	for (const char* backend : {"xnnpack", "onednn", "opencv"}) {
		if (!kxtest::BackendAvailable(backend))
			continue;
		ScopedBackend use(backend);
		for (const SectionCase& c : kMalformed) {
			const std::string err = Refusal("tinyPair", kxtest::WithSection(pair, c.section()), kPairIn, kPairOut);
			EXPECT_NE(err.find("PmNNAdapter: model tinyPair refused: quantization section: "), std::string::npos)
				<< backend << ", " << c.what << ": " << err;
			EXPECT_NE(err.find(c.reason), std::string::npos) << backend << ", " << c.what << ": " << err;
		}
	}
}

TEST(QuantizedModels, SectionsThatDoNotFitTheGraphAreRefused)
{
	const std::string pair = Fixture("tinyPair.bin");
	for (const char* backend : OwnBackends()) {
		ScopedBackend use(backend);
		EXPECT_EQ(Refusal("tinyPair", kxtest::WithSection(pair, PairSection().bytes()), kPairIn, kPairOut), "")
			<< backend << ": the well-formed section";
		for (const SectionCase& c : kMisfits) {
			const std::string err = Refusal("tinyPair", kxtest::WithSection(pair, c.section()), kPairIn, kPairOut);
			EXPECT_NE(
				err.find(std::string("PmNNAdapter: model tinyPair refused: ") + backend + " backend: " + c.reason),
				std::string::npos)
				<< c.what << ": " << err;
		}
	}
	// OpenCV's backend reads the graph alone: what fits no graph is not its concern.
	ScopedBackend use("opencv");
	EXPECT_EQ(Refusal("tinyPair", kxtest::WithSection(pair, kMisfits[0].section()), kPairIn, kPairOut), "");
}

// A nearest enlargement and a flattening keep their input's quantization in 8 bits.
TEST(QuantizedModels, OperationsThatCopyBytesKeepTheirQuantization)
{
	const std::string mixed = Fixture("tinyMixed.bin");
	ASSERT_FALSE(mixed.empty());
	// tinyMixed's tensors and weights but u (the Resize of a) and f (the Flatten of g).
	const struct
	{
		const char* name;
		float scale;
		int32_t zeroPoint;
	} values[] = {{"x", 1.0f / 255, 0}, {"r1", 0.0045f, 0},   {"c2", 0.0057f, 128}, {"a", 0.019f, 100},
	              {"t", 0.0053f, 128},  {"g", 0.00087f, 128}, {"y", 0.02f, 128}};
	SectionBytes base;
	for (const auto& v : values)
		base.value(v.name, v.scale, v.zeroPoint);
	base.weights("w1", {0.006f, 0.0025f}).weights("w2", {0.0063f, 0.0071f}).weights("wt", {0.0065f, 0.0013f});
	base.weights("wg", {0.012f, 0.0071f, 0.0031f});
	const auto with = [&](float uScale, float fScale) {
		SectionBytes s = base;
		s.value("u", uScale, 100);
		if (fScale > 0.0f)
			s.value("f", fScale, 128);
		return kxtest::WithSection(mixed, s.bytes());
	};
	for (const char* backend : OwnBackends()) {
		ScopedBackend use(backend);
		EXPECT_EQ(Refusal("tinyMixed", with(0.019f, 0.00087f), kMixedIn, kMixedOut), "") << backend;
		std::string err = Refusal("tinyMixed", with(0.02f, 0.0f), kMixedIn, kMixedOut);
		EXPECT_NE(err.find("Resize node u: an 8-bit Resize keeps its input's quantization"), std::string::npos)
			<< backend << ": " << err;
		err = Refusal("tinyMixed", with(0.019f, 0.5f), kMixedIn, kMixedOut);
		EXPECT_NE(err.find("Flatten node f: its output's quantization is not its input's"), std::string::npos)
			<< backend << ": " << err;
	}
}

namespace {

// Runs a container on a backend (one thread) for each input; the outputs laid end to end.
std::vector<uint8_t> RunAll(const char* backend, const char* name, const std::string& bytes,
                            const std::vector<TensorDecl>& in, const std::vector<TensorDecl>& out,
                            const std::vector<std::vector<uint8_t>>& inputs)
{
	ScopedBackend use(backend);
	LoadedSession s(name, bytes, in, out);
	EXPECT_TRUE(s.ok()) << backend << " " << name;
	std::vector<uint8_t> all;
	if (!s.ok())
		return all;
	for (const auto& input : inputs) {
		std::copy(input.begin(), input.end(), s.input());
		EXPECT_EQ(s.run(), 0) << backend << " " << name;
		for (size_t o = 0; o < out.size(); ++o) {
			const size_t n = size_t(out[o].nhwc[0]) * out[o].nhwc[1] * out[o].nhwc[2] * out[o].nhwc[3];
			all.insert(all.end(), s.output(o), s.output(o) + n);
		}
	}
	return all;
}

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
	EXPECT_EQ(a.size(), b.size());
	int most = 0;
	for (size_t i = 0; i < a.size() && i < b.size(); ++i)
		most = std::max(most, std::abs(int(a[i]) - int(b[i])));
	return most;
}

// Inputs of n bytes from a linear congruential generator.
std::vector<std::vector<uint8_t>> Inputs(size_t count, size_t n)
{
	std::vector<std::vector<uint8_t>> out(count, std::vector<uint8_t>(n));
	uint32_t state = 7;
	for (auto& input : out)
		for (uint8_t& b : input) {
			state = state * 1664525u + 1013904223u;
			b = uint8_t(state >> 24);
		}
	return out;
}

} // namespace

// tinyPair's 8-bit arithmetic is exact, so it gives the float bytes, with input and outputs
// copied (zero points 10, 100 and 0: oneDNN's zero points, XNNPACK's signed bytes). Even input
// bytes only: an odd one makes z's v + 3 a half, which 8-bit requantization rounds to even and
// the float path away from zero.
TEST(QuantizedModels, ExactNetworkGivesTheFloatBytes)
{
	std::vector<std::vector<uint8_t>> inputs;
	for (int first = 0; first < 256; first += 12) {
		std::vector<uint8_t> in(6);
		for (int i = 0; i < 6; ++i)
			in[size_t(i)] = uint8_t(std::min(254, first + 2 * i));
		inputs.push_back(in);
	}
	const std::string pair = Fixture("tinyPair.bin"), pair8 = Fixture("tinyPair-int8.bin");
	for (const char* backend : OwnBackends()) {
		const auto fp32 = RunAll(backend, "tinyPair", pair, kPairIn, kPairOut, inputs);
		EXPECT_EQ(RunAll(backend, "tinyPair", pair8, kPairIn, kPairOut, inputs), fp32) << backend;
		EXPECT_EQ(
			RunAll(backend, "tinyPair", kxtest::WithSection(pair, PairSection().bytes()), kPairIn, kPairOut, inputs),
			fp32)
			<< backend;
	}
}

// Every operation kind in 8 bits, and each backend's float stand-ins (oneDNN: an Add with zero
// point 100, a pooling into another scale; XNNPACK: per-channel transposed convolution and Gemm)
// close to the float network, and the two backends within a step of each other.
TEST(QuantizedModels, MixedNetworkStaysNearItsFloatSelf)
{
	const auto inputs = Inputs(24, 16);
	const std::string mixed = Fixture("tinyMixed.bin"), mixed8 = Fixture("tinyMixed-int8.bin");
	std::vector<std::vector<uint8_t>> int8;
	for (const char* backend : OwnBackends()) {
		const auto fp32 = RunAll(backend, "tinyMixed", mixed, kMixedIn, kMixedOut, inputs);
		int8.push_back(RunAll(backend, "tinyMixed", mixed8, kMixedIn, kMixedOut, inputs));
		EXPECT_LE(LargestDifference(int8.back(), fp32), 3) << backend;
		size_t distinct = 0;
		for (uint8_t b : int8.back())
			distinct += b != int8.back()[0];
		EXPECT_GT(distinct, 0u) << "a flat output shows nothing";
	}
	if (int8.size() == 2) {
		EXPECT_LE(LargestDifference(int8[0], int8[1]), 1);
	}
}

// OpenCV's backend runs the ONNX graph of a version-2 file as the float reference.
TEST(QuantizedModels, OpenCvRunsVersionTwoInFloat)
{
	const auto inputs = Inputs(8, 16);
	EXPECT_EQ(RunAll("opencv", "tinyMixed", Fixture("tinyMixed-int8.bin"), kMixedIn, kMixedOut, inputs),
	          RunAll("opencv", "tinyMixed", Fixture("tinyMixed.bin"), kMixedIn, kMixedOut, inputs));
}

namespace {

std::vector<uint8_t> RunNetwork(const char* backend, const kx::net::Geometry& net, const std::string& bytes,
                                int variant)
{
	const std::vector<uint8_t> input = kxtest::FixedInput(net, variant);
	return RunAll(backend, net.modelName, bytes, kxtest::InputsOf(net), kxtest::OutputsOf(net), {input});
}

struct Spread
{
	int largest = 0;
	double mean = 0.0;      // steps
	double beyondOne = 0.0; // share of bytes more than one step apart
};

Spread SpreadOf(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
	Spread s;
	s.largest = LargestDifference(a, b);
	size_t beyond = 0, sum = 0;
	for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
		const int d = std::abs(int(a[i]) - int(b[i]));
		beyond += d > 1;
		sum += size_t(d);
	}
	s.beyondOne = a.empty() ? 0.0 : double(beyond) / double(a.size());
	s.mean = a.empty() ? 0.0 : double(sum) / double(a.size());
	return s;
}

} // namespace

// The four networks in 8 bits within the steps of their float graph's outputs measured here, with
// some room (one thread, the two fixed inputs of each; measured: the quantization-aware detector at
// most 22 steps, 0.27 on average, 2.7 % of the bytes beyond one step, its float graph holding the
// rounded weights it was trained with; super-resolution 35, 1.8 and 41 %; the classifiers' scores
// at most 1). oneDNN's and XNNPACK's integer arithmetic gave the same bytes here, so one
// bound holds for both. A wrong scale, zero point or weight layout moves most bytes far more.
TEST(QuantizedModels, FourNetworksStayNearTheirFloatSelves)
{
	const struct
	{
		const kx::net::Geometry& net;
		int largest;
		double mean, beyondOne;
	} bounds[] = {
		{kx::net::kCodeDetect, 30, 0.6, 0.08},
		{kx::net::kSuperResolution, 45, 2.5, 0.5},
		{kx::net::kCodeClassity, 2, 1.0, 0.0},
		{kx::net::kGraphClassity, 2, 1.0, 0.0},
	};
	kxtest::ScopedEightBit every("all");
	for (const auto& b : bounds) {
		const std::string fp32 = kxtest::FloatBytes(b.net), int8 = kxtest::EightBitBytes(b.net);
		ASSERT_FALSE(int8.empty()) << b.net.modelName;
		for (const char* backend : OwnBackends())
			for (int variant = 0; variant < 2; ++variant) {
				const Spread s =
					SpreadOf(RunNetwork(backend, b.net, int8, variant), RunNetwork(backend, b.net, fp32, variant));
				EXPECT_LE(s.largest, b.largest) << backend << " " << b.net.modelName << " " << variant;
				EXPECT_LE(s.mean, b.mean) << backend << " " << b.net.modelName << " " << variant;
				EXPECT_LE(s.beyondOne, b.beyondOne) << backend << " " << b.net.modelName << " " << variant;
			}
	}
}

// OpenCV's backend runs a version-2 file's graph: the bytes of the version-1 file.
TEST(QuantizedModels, OpenCvRunsTheFourNetworksInFloat)
{
	for (const kx::net::Geometry* net : kx::net::kNetworks)
		EXPECT_EQ(RunNetwork("opencv", *net, kxtest::EightBitBytes(*net), 0),
		          RunNetwork("opencv", *net, kxtest::FloatBytes(*net), 0))
			<< net->modelName;
}

// An 8-bit file runs in 8 bits where the backend runs that network faster so (XNNPACK's
// super-resolution stays float: its transposed convolution converts in and out), in 8 bits
// everywhere with KX_ADAPTER_INT8=all, and as its float graph everywhere with none.
TEST(QuantizedModels, EightBitsWhereTheyAreFaster)
{
	const struct
	{
		const char* choice;
		const char* backend;
		const kx::net::Geometry& net;
		bool eightBit;
	} cases[] = {
		{"faster", "xnnpack", kx::net::kSuperResolution, false}, {"faster", "xnnpack", kx::net::kCodeDetect, true},
		{"faster", "onednn", kx::net::kSuperResolution, true},   {"all", "xnnpack", kx::net::kSuperResolution, true},
		{"none", "xnnpack", kx::net::kCodeDetect, false},        {"none", "onednn", kx::net::kSuperResolution, false},
		{"none", "onednn", kx::net::kCodeClassity, false},
	};
	for (const auto& c : cases) {
		if (!kxtest::BackendAvailable(c.backend))
			continue;
		kxtest::ScopedEightBit choice(c.choice);
		const std::vector<uint8_t> got = RunNetwork(c.backend, c.net, kxtest::EightBitBytes(c.net), 0);
		const std::vector<uint8_t> fp32 = RunNetwork(c.backend, c.net, kxtest::FloatBytes(c.net), 0);
		ASSERT_FALSE(got.empty()) << c.choice << " " << c.backend << " " << c.net.modelName;
		EXPECT_EQ(got != fp32, c.eightBit) << c.choice << " " << c.backend << " " << c.net.modelName;
	}
	kxtest::ScopedEightBit wrong("fast");
	testing::internal::CaptureStderr();
	EXPECT_EQ(NNModelManagerCreateWithConfig(nullptr), nullptr);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("KX_ADAPTER_INT8=fast is not one of faster, all, none"),
	          std::string::npos);
}
