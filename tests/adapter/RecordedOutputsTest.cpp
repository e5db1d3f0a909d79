// SPDX-License-Identifier: Apache-2.0
// Outputs recorded once and compared on every run: the float path of the shipped (version-1)
// files byte for byte, and the 8-bit networks' outputs as x86-64 gave them, for every other
// processor to compare with. KX_RECORD_OUTPUTS=FILE and KX_RECORD_INT8=FILE write the records
// instead of comparing.
#include "AdapterHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

using kxtest::LoadedSession;

namespace {

#if defined(__x86_64__)
const char* const kArch = "x86_64";
#elif defined(__aarch64__)
const char* const kArch = "aarch64";
#else
const char* const kArch = "other";
#endif

// Kernels for other instruction sets add in another order, so the record holds for the
// processor kind it was made on: AVX-512 VNNI on x86-64 (this build machine), qemu's on Arm.
bool RecordHoldsHere()
{
#if defined(__x86_64__)
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx512vnni");
#else
	return true;
#endif
}

std::string FixturePath(const std::string& name)
{
	return std::string(KX_TEST_SOURCE_DIR) + "/fixtures/recorded/" + name;
}

std::string Hex(uint64_t v)
{
	char text[17];
	snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
	return text;
}

// "what model variant output" -> fingerprint, for every backend and network, one thread.
std::map<std::string, std::string> FloatOutputs()
{
	std::map<std::string, std::string> out;
	for (const kx::net::Geometry* net : kx::net::kNetworks)
		for (int variant = 0; variant < 2; ++variant) {
			const std::vector<uint8_t> input = kxtest::FixedInput(*net, variant);
			const std::string at = std::string(net->modelName) + " " + std::to_string(variant);
			out["input " + at] = Hex(kxtest::Fingerprint(input.data(), input.size()));
			for (const char* backend : {"opencv", "xnnpack", "onednn"}) {
				if (!kxtest::BackendAvailable(backend))
					continue;
				kxtest::ScopedBackend use(backend);
				LoadedSession s(*net, kxtest::FloatBytes(*net));
				EXPECT_TRUE(s.ok()) << backend << " " << net->modelName;
				if (!s.ok())
					continue;
				std::copy(input.begin(), input.end(), s.input());
				EXPECT_EQ(s.run(), 0);
				for (int32_t o = 0; o < net->outputCount; ++o)
					out[std::string(backend) + " " + at + " " + std::to_string(o)] =
						Hex(kxtest::Fingerprint(s.output(size_t(o)), size_t(net->outputs[o].Elements())));
			}
		}
	return out;
}

std::map<std::string, std::string> ReadRecord(const std::string& path)
{
	std::map<std::string, std::string> record;
	std::ifstream in(path);
	std::string line;
	while (std::getline(in, line)) {
		const size_t space = line.rfind(' ');
		if (!line.empty() && line[0] != '#' && space != std::string::npos)
			record[line.substr(0, space)] = line.substr(space + 1);
	}
	return record;
}

} // namespace

// The float path of every backend as it was before 8-bit networks: the staged files give the
// bytes recorded then (tests/adapter/fixtures/recorded/float-ARCH.txt).
TEST(RecordedOutputs, VersionOneFilesGiveTheRecordedBytes)
{
	const std::map<std::string, std::string> got = FloatOutputs();
	if (const char* path = getenv("KX_RECORD_OUTPUTS")) {
		std::ofstream out(path);
		out << "# the float outputs of the staged files, " << kArch << ", one thread (RecordedOutputsTest.cpp)\n";
		for (const auto& [what, fingerprint] : got)
			out << what << " " << fingerprint << "\n";
		GTEST_SKIP() << "recorded in " << path;
	}
	if (!RecordHoldsHere())
		GTEST_SKIP() << "recorded on processors with AVX-512 VNNI";
	const std::map<std::string, std::string> record = ReadRecord(FixturePath(std::string("float-") + kArch + ".txt"));
	if (record.empty())
		GTEST_SKIP() << "nothing recorded for " << kArch;
	for (const auto& [what, fingerprint] : record) {
		auto found = got.find(what);
		// A backend recorded but not built here (oneDNN) is left out.
		if (found != got.end()) {
			EXPECT_EQ(found->second, fingerprint) << what;
		}
	}
	for (const auto& [what, fingerprint] : got)
		EXPECT_TRUE(record.count(what)) << what << " was not recorded";
}

namespace {

// The four 8-bit networks' outputs on their two fixed inputs, laid end to end.
std::vector<uint8_t> EightBitOutputs(const char* backend)
{
	std::vector<uint8_t> all;
	kxtest::ScopedBackend use(backend);
	kxtest::ScopedEightBit every("all"); // also where a backend runs the float graph by default
	for (const kx::net::Geometry* net : kx::net::kNetworks) {
		LoadedSession s(*net, kxtest::EightBitBytes(*net));
		EXPECT_TRUE(s.ok()) << backend << " " << net->modelName;
		if (!s.ok())
			return {};
		for (int variant = 0; variant < 2; ++variant) {
			const std::vector<uint8_t> input = kxtest::FixedInput(*net, variant);
			std::copy(input.begin(), input.end(), s.input());
			EXPECT_EQ(s.run(), 0);
			for (int32_t o = 0; o < net->outputCount; ++o)
				all.insert(all.end(), s.output(size_t(o)), s.output(size_t(o)) + net->outputs[o].Elements());
		}
	}
	return all;
}

struct Agreement
{
	int largest = 0;
	size_t beyondOne = 0;
};

Agreement Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
	Agreement g;
	for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
		const int d = std::abs(int(a[i]) - int(b[i]));
		g.largest = std::max(g.largest, d);
		g.beyondOne += d > 1;
	}
	return g;
}

} // namespace

// The 8-bit networks' bytes as recorded on x86-64 (fixtures/recorded/int8-x86_64.bin: the four
// networks' outputs on their two fixed inputs, every network in 8 bits, as XNNPACK gives them;
// oneDNN's differ by one step on 5 of the 73,728 super-resolution bytes there): each backend
// within one step of them wherever it runs, which also bounds the other processor's default
// (XNNPACK on Arm) against x86-64's (oneDNN). Integer sums and float requantization round alike
// everywhere: under qemu-aarch64 both backends gave every byte of the files recorded before these
// unchanged.
TEST(RecordedOutputs, EightBitNetworksAgreeWithTheBytesRecordedOnX86)
{
	if (const char* path = getenv("KX_RECORD_INT8")) {
		const std::vector<uint8_t> xnnpack = EightBitOutputs("xnnpack");
		if (kxtest::BackendAvailable("onednn")) {
			const Agreement a = Compare(EightBitOutputs("onednn"), xnnpack);
			ASSERT_LE(a.largest, 1) << "one record for both backends";
		}
		std::ofstream(path, std::ios::binary)
			.write(reinterpret_cast<const char*>(xnnpack.data()), std::streamsize(xnnpack.size()));
		GTEST_SKIP() << "recorded in " << path;
	}
	const std::string recorded = kxtest::ReadBytes(FixturePath("int8-x86_64.bin"));
	ASSERT_FALSE(recorded.empty());
	const std::vector<uint8_t> record(recorded.begin(), recorded.end());
	for (const char* backend : {"xnnpack", "onednn"}) {
		if (!kxtest::BackendAvailable(backend))
			continue;
		const std::vector<uint8_t> got = EightBitOutputs(backend);
		ASSERT_EQ(got.size(), record.size()) << backend;
		const Agreement a = Compare(got, record);
		EXPECT_LE(a.largest, 1) << backend << ": " << a.beyondOne << " bytes beyond one step";
	}
}
