// SPDX-License-Identifier: Apache-2.0
// What each unit logs around a run of its network, in order and at its priority, with the debug
// gate open (this program restarts itself to open it): a run, a failed run, a run without input
// buffer. The texts are the system's own; a change of one word or of their order shows here.
#include "AdapterFixture.h"
#include "FailingAllocation.h"

#include "inference/ClassityUnit.h"
#include "inference/CodeDetectbase.h"
#include "inference/ImageResolutionBase.h"
#include "inference/NetworkTable.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

namespace adapter = kxtest::adapter;

namespace {

// A text's closing time ("12.345ms") as "Nms". By hand: GCC 12 warns inside <regex> in the
// sanitizer builds.
std::string MaskTime(const std::string& text)
{
	const auto digit = [](char c) { return c >= '0' && c <= '9'; };
	// The length test comes first, since size() - 2 would wrap around for a shorter text.
	if (text.size() < 2 || text.compare(text.size() - 2, 2, "ms") != 0)
		return text;
	// i is the end of the part not yet read. It moves backwards over the fraction, the point and
	// the whole digits; a text lacking one of them is returned unchanged.
	std::size_t i = text.size() - 2, fraction = 0, whole = 0;
	for (; i > 0 && digit(text[i - 1]); --i)
		++fraction;
	if (fraction == 0 || i == 0 || text[i - 1] != '.')
		return text;
	for (--i; i > 0 && digit(text[i - 1]); --i)
		++whole;
	// i now stands at the start of the number: for "run 12.345ms" it is 4, which gives "run Nms".
	return whole == 0 ? text : text.substr(0, i) + "Nms";
}

using kx::net::kCodeClassity;
using kx::net::kCodeDetect;
using kx::net::kGraphClassity;
using kx::net::kSuperResolution;

// Must equal the size the unit asks for when it allocates its staging buffer, because the failing
// allocation is picked by size.
constexpr size_t StagingBytes(const kx::net::Geometry& net)
{
	return size_t(net.input.Elements()) * sizeof(float);
}

struct Unit
{
	const char* name;
	size_t stagingBytes;
	std::function<int32_t()> load, run, unload;
};

// Shared by the units, so it must be no shorter than the input of any of them; detection's is
// used.
std::vector<float> gInput(size_t(kCodeDetect.input.Elements()), 0.25f);
std::vector<float> gOutput(size_t(kCodeDetect.OutputElements()));
std::vector<uint8_t> gBytes(size_t(kSuperResolution.outputs[0].Elements()));

template <typename U>
Unit Of(const char* name, U* unit, size_t staging, std::function<int32_t(U&)> run)
{
	// Takes ownership of the raw pointer. The three closures share it, so the unit lives until the
	// last of them is gone.
	std::shared_ptr<U> owned(unit);
	return {name, staging, [owned] { return owned->LoadModel(); }, [owned, run] { return run(*owned); },
	        [owned] { return owned->UnloadModel(); }};
}

// The order is that of the rows in the expected table. Super-resolution appears twice, because the
// type of the output pointer selects the overload and the two log different texts.
std::vector<Unit> Units()
{
	return {
		Of<CodeDetectbase>("detection", GetCodeDetect(), StagingBytes(kCodeDetect),
	                       [](CodeDetectbase& u) { return u.CodeDetect(gInput.data(), gOutput.data(), 0); }),
		Of<ImageResolutionBase>(
			"super-resolution, floats", GetImageResolutionBase(), StagingBytes(kSuperResolution),
			[](ImageResolutionBase& u) { return u.ImageResolutionDetect(gInput.data(), gOutput.data(), 0); }),
		Of<ImageResolutionBase>(
			"super-resolution, bytes", GetImageResolutionBase(), StagingBytes(kSuperResolution),
			[](ImageResolutionBase& u) { return u.ImageResolutionDetect(gInput.data(), gBytes.data(), 0); }),
		Of<CodeClassityBase>("code classification", GetCodeClassityBase(), StagingBytes(kCodeClassity),
	                         [](CodeClassityBase& u) { return u.Process(gInput.data(), gOutput.data(), 6); }),
		Of<GraphClassityBase>("image classification", GetGraphClassityBase(), StagingBytes(kGraphClassity),
	                          [](GraphClassityBase& u) { return u.Process(gInput.data(), gOutput.data(), 2); }),
	};
}

// The order is that of the columns in the expected table.
enum class Fault
{
	None,
	Run,
	NoInputBuffer
};

class UnitMessages : public AdapterFixture
{
protected:
	void TearDown() override
	{
		// A test that stops early could leave the failure armed, and allocations of that size
		// would go on failing in later tests.
		kxtest::FailNothrowArrayAllocationsOf(0);
		AdapterFixture::TearDown();
	}

	// The messages of one run, "priority text" each, the times masked.
	std::vector<std::string> RunLogged(Unit& unit, Fault fault)
	{
		// Armed before the load, because the staging buffer is allocated there and not in the run.
		// Zero switches the failure off.
		kxtest::FailNothrowArrayAllocationsOf(fault == Fault::NoInputBuffer ? unit.stagingBytes : 0);
		unit.load();
		kxtest::FailNothrowArrayAllocationsOf(0);
		if (fault == Fault::Run)
			adapter::FailRun("");
		// Drops what the load logged, so that only the run is compared.
		log.clear();
		unit.run();
		// Copied before the unload, which logs messages of its own.
		std::vector<std::string> lines;
		for (const kxtest::LogMessage& m : log.messages())
			lines.push_back(std::to_string(m.priority) + " " + MaskTime(m.text));
		// Withdraws the run failure, so the next unit starts without it.
		adapter::FailRun("", 0);
		unit.unload();
		return lines;
	}
};

} // namespace

// The unit's own messages come in this order (the network's, between them, are left out).
TEST_F(UnitMessages, EachRunLogsItsUnitsTexts)
{
	const std::string detect = "4 code detect base GetLoadFlag, flag = 1";
	const std::string resolution = "4 ImageResolution Npu GetLoadFlag, flag = 1";
	const std::string code = "4 code classity Npu GetLoadFlag, flag = 1";
	const std::string graph = "4 Graph classity Npu GetLoadFlag, flag = 1";
	const std::string bytes = "4 ImageResolutionInference uint";
	const std::string ok = "3 run model ret: 0", failed = "3 run model ret: -1";
	const std::string detectTime = "3 SYNC_DDK_TIME , run code detect model time  : Nms";
	const std::string floatTime = "3 SYNC_DDK_TIME , image resolution time  : Nms";
	const std::string byteTime = "3 SYNC_DDK_TIME , ocrTime detection model run time:  : Nms";
	const std::string scoreTime = "3 SYNC_DDK_TIME , clarity score time  : Nms";
	// One row per entry of Units(), one column per Fault. Without an input buffer the model is not
	// run, so those lists hold neither a time nor a "run model ret" line.
	const std::vector<std::vector<std::string>> expected[] = {
		{{detect, detectTime, ok},
	     {detect, detectTime, failed, "6 run code detect model fail", "6 do code detect failed"},
	     {detect, "6 memcpy_s FAIL", "6 do code detect failed"}},
		{{resolution, floatTime, ok},
	     {resolution, floatTime, failed, "6 run db model fail", "6 Do Resolution Detect failed"},
	     {resolution, "6 fail to get inputbuffer", "6 Do Resolution Detect failed"}},
		{{resolution, bytes, ok, byteTime},
	     {resolution, bytes, failed, byteTime, "3 run db model fail", "6 Do Resolution Detect failed"},
	     {resolution, bytes, "3 fail to get inputbuffer", "6 Do Resolution Detect failed"}},
		{{code, ok, scoreTime},
	     {code, failed, scoreTime, "6 run model fail", "6 Do CodeClassification failed"},
	     {code, "6 fail to get inputbuffer", "6 Do CodeClassification failed"}},
		{{graph, ok, scoreTime, "3 outputscore 0 is 0", "3 outputscore 1 is 0"},
	     {graph, failed, scoreTime, "6 run model fail", "6 Do CodeClassification failed"},
	     {graph, "6 fail to get inputbuffer", "6 Do CodeClassification failed"}},
	};
	std::vector<Unit> units = Units();
	// The loop indexes the table by unit, so the sizes must agree before it starts.
	ASSERT_EQ(units.size(), std::size(expected));
	const Fault faults[] = {Fault::None, Fault::Run, Fault::NoInputBuffer};
	for (size_t u = 0; u < units.size(); ++u)
		for (size_t f = 0; f < 3; ++f) {
			SCOPED_TRACE(std::string(units[u].name) + ", fault " + std::to_string(f));
			const std::vector<std::string> logged = RunLogged(units[u], faults[f]);
			// Each expected line in turn, after the one before it.
			auto at = logged.begin();
			for (const std::string& line : expected[u][f]) {
				// Searching onwards from the last match skips the network's lines in between and
				// still enforces the order.
				at = std::find(at, logged.end(), line);
				ASSERT_NE(at, logged.end()) << "missing or out of order: " << line;
				// Steps past the match, so a line expected twice would have to be logged twice.
				++at;
			}
		}
}
