// SPDX-License-Identifier: Apache-2.0
#include "bench/kxbench/BenchOptions.h"

#include "tools/common/Framing.h"

#include "KXScanCode.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

namespace kxbench {

namespace {

// Turns a comma-separated list of option names into the OR of their bits, so repeating a name
// changes nothing. One unknown name rejects the whole list, and flags may then hold the bits of
// the names before it; ParseBenchOptions stops with an error in that case.
bool ParseScanFlags(const char* text, uint32_t& flags)
{
	static const std::pair<const char*, uint32_t> kNames[] = {
		{"recover", KX_SCAN_RECOVER},       {"other-codes", KX_SCAN_OTHER_CODES},
		{"fast-qr", KX_SCAN_FAST_QR},       {"all", KX_SCAN_ALL},
		{"every-code", KX_SCAN_EVERY_CODE}, {"large-codes", KX_SCAN_LARGE_CODES},
		{"hard-cases", KX_SCAN_HARD_CASES}, {"small-codes", KX_SCAN_SMALL_CODES}};
	flags = 0;
	std::stringstream list(text);
	for (std::string name; std::getline(list, name, ',');) {
		uint32_t bit = 0;
		for (const auto& [known, value] : kNames)
			if (name == known)
				bit = value;
		// No known name has the value 0, so 0 means not found. An empty name between two commas,
		// as in "recover,,all", fails here too.
		if (!bit)
			return false;
		flags |= bit;
	}
	// An empty text never enters the loop and is refused, because flags of 0 would mean
	// engine-ext's own default.
	return flags != 0;
}

// Reads a whole decimal number that fits 32 bits. On failure value keeps what it had, so callers
// must test the result.
bool ParseInt(const char* text, int32_t& value)
{
	// strtol reports overflow through errno and never clears it, so an older error would otherwise
	// reject a good number.
	errno = 0;
	char* end = nullptr;
	const long v = std::strtol(text, &end, 10);
	// end == text means no digits were found, and a character left at end means trailing text, as
	// in "30ms". The range test matters where long is wider than 32 bits.
	if (errno || end == text || *end || v < INT32_MIN || v > INT32_MAX)
		return false;
	value = static_cast<int32_t>(v);
	return true;
}

} // namespace

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be visible in this source only.
const char* const kBenchUsage =
	R"(usage: kxbench [OPTIONS] FOLDER...

Reads the same pictures with several readers in one run, single-threaded, and compares them:
  engine      the KXScanCode engine through Process() (CPU adapter and models)
  engine-ext  the engine through ProcessExtended() with every option on, every code of the
              frame with its corners
  engine-one  the engine through ProcessExtended() with KX_SCAN_ALL (the three first options)
              (this and engine give one code a picture, placed on the crop box of its location record)
  zxing       zxing-cpp's ReadBarcodes() on the full picture, default settings, every result
  opencv      OpenCV's QRCodeDetector::detectAndDecodeMulti()
  zbar        ZBar (only when the program was built with libzbar-dev)

A FOLDER holds pictures with what each holds in NAME.txt beside it, in one of two forms:
  a text set    NAME.txt is the expected text, compared byte for byte
  a located set NAME.txt is a corner file: a comment line, a line "SETS", then one line per
                code with its four corners "x1 y1 x2 y2 x3 y3 x4 y4" in picture pixels
A picture without a .txt holds no code. Every folder below FOLDER that holds pictures is a set
of its own.

For each text set and reader: pictures read correctly, wrong texts, missed codes, the median
and the 95th-percentile time per picture; then the engine's ratios to each peer. For each
located set and reader: codes read (a result's centre lies inside the code's corners; where
codes overlap, one result may read several), pictures with at least one code read, false texts
(results whose centre lies in no code), and the times. Every reader reads the first picture
once untimed before the timed run. The peers read under an abort guard: a read that aborts
counts as reading nothing, and is named under the tables.

Options:
  --frame WxH       place every picture at the centre of a W x H frame of plain gray first
                    (scaled down to fit when larger), the same for every reader
  --csv FILE        write one line per picture and reader to FILE
  --codes FILE      write one line per code of the located sets to FILE, 1 or 0 per reader
  --markdown        print the tables as Markdown
  --cpu-time        time each read by the process's CPU time, not wall-clock: on a loaded
                    machine the time other programs take the core away is left out (the
                    readers run on one thread, so it is the same work)
  --readers LIST    only these readers, comma-separated (e.g. engine,zxing)
  --ext-flags LIST  engine-ext's options instead of every option, comma-separated: recover,
                    other-codes, fast-qr, all (the three), every-code, large-codes, hard-cases,
                    small-codes
  --max-regions N   engine-ext's limit on the regions decoded in a frame (default 8, 96 with
                    small-codes)
  --retry-budget MS engine-ext's time for the retries of the regions after the first
                    (default 30; negative: none; unlimited: every retry, so that the counts
                    do not depend on the machine's speed, as comparisons of two runs need)
  --small-budget MS engine-ext's time for the detector's passes after the whole frame's, with
                    small-codes (default 60; negative: none)
  --verbose         show the engine's log
  -h, --help        this text
)";

// Walks the arguments once, left to right. Errors are returned in o.error and nothing is printed
// here; the first bad argument ends the walk, with the options read so far still set.
BenchOptions ParseBenchOptions(int argc, char** argv)
{
	BenchOptions o;
	for (int i = 1; i < argc; ++i) {
		const char* a = argv[i];
		// An option that needs a value fails its test when it comes last, and so falls through to
		// the final branch, which names it as unknown or lacking a value.
		const bool hasValue = i + 1 < argc;
		// Only arguments in option position are tested for the dash. A value is consumed by ++i in
		// its own branch, so "--retry-budget -1" reads -1 as the budget.
		if (a[0] != '-')
			o.folders.emplace_back(a);
		else if (!std::strcmp(a, "--markdown"))
			o.markdown = true;
		else if (!std::strcmp(a, "--cpu-time"))
			o.cpuTime = true;
		else if (!std::strcmp(a, "--verbose"))
			o.verbose = true;
		else if (!std::strcmp(a, "-h") || !std::strcmp(a, "--help"))
			o.help = true;
		else if (!std::strcmp(a, "--frame") && hasValue) {
			// ++i has already moved to the value, so argv[i] in the message is the rejected text
			// and not the option.
			if (!kxtools::ParseFrameSize(argv[++i], o.frame)) {
				o.error = std::string("--frame wants WxH, not ") + argv[i];
				return o;
			}
		} else if (!std::strcmp(a, "--csv") && hasValue)
			o.csv = argv[++i];
		else if (!std::strcmp(a, "--codes") && hasValue)
			o.codes = argv[++i];
		else if (!std::strcmp(a, "--readers") && hasValue) {
			// Empty names are dropped, so "engine,,zxing" gives two readers. A list of commas
			// alone leaves readers empty, which selects every reader. Names are not checked here.
			std::stringstream list(argv[++i]);
			for (std::string name; std::getline(list, name, ',');)
				if (!name.empty())
					o.readers.push_back(name);
		} else if (!std::strcmp(a, "--ext-flags") && hasValue) {
			if (!ParseScanFlags(argv[++i], o.ext.flags)) {
				o.error = std::string("--ext-flags wants names of options, not ") + argv[i];
				return o;
			}
		} else if (!std::strcmp(a, "--max-regions") && hasValue) {
			// Zero has to be refused: in ExtendedTuning it stands for a field that was not set, so
			// it would silently select the default.
			if (!ParseInt(argv[++i], o.ext.maxRegions) || o.ext.maxRegions < 1) {
				o.error = std::string("--max-regions wants a count of at least 1, not ") + argv[i];
				return o;
			}
		} else if (!std::strcmp(a, "--retry-budget") && hasValue) {
			const char* value = argv[++i];
			// The word is tested before ParseInt, which would reject it. Negative numbers pass, as
			// they ask for no retries at all.
			if (!std::strcmp(value, "unlimited"))
				o.ext.retryBudgetMs = KX_RETRY_BUDGET_UNLIMITED;
			else if (!ParseInt(value, o.ext.retryBudgetMs) || o.ext.retryBudgetMs == 0) {
				o.error = std::string("--retry-budget wants milliseconds or unlimited, not zero, not ") + value;
				return o;
			}
		} else if (!std::strcmp(a, "--small-budget") && hasValue) {
			// As for the retry budget, a negative value is valid and zero is not.
			if (!ParseInt(argv[++i], o.ext.smallCodesBudgetMs) || o.ext.smallCodesBudgetMs == 0) {
				o.error = std::string("--small-budget wants milliseconds, not zero, not ") + argv[i];
				return o;
			}
		} else {
			o.error = std::string("unknown option or missing value: ") + a;
			return o;
		}
	}
	// Asking for help needs no folder. This is reached only when every argument was accepted, so
	// it cannot replace an earlier message.
	if (o.folders.empty() && !o.help)
		o.error = "no folder given";
	return o;
}

} // namespace kxbench
