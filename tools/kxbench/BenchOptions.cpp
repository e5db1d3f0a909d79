// SPDX-License-Identifier: Apache-2.0
#include "tools/kxbench/BenchOptions.h"

#include "tools/common/Framing.h"

#include <cstring>
#include <sstream>

namespace kxbench {

// Holds the help text and turns the command line into a BenchOptions. Parsing runs once from left
// to right and stops at the first bad argument, leaving a message in error; it prints nothing
// itself, so the caller has to look at error and help before using the rest.
const char* const kBenchUsage =
	R"(usage: kxbench [OPTIONS] FOLDER...

Reads the same pictures with several readers in one run, single-threaded, and compares them:
  engine      the KXScanCode engine through Process() (CPU adapter and models)
  engine-ext  the engine through ProcessExtended() with every option on
  zxing       zxing-cpp's ReadBarcodes() on the full picture, default settings
  opencv      OpenCV's QRCodeDetector::detectAndDecode()
  zbar        ZBar (only when the program was built with libzbar-dev)

A FOLDER holds pictures with the expected text beside each (NAME.png and NAME.txt, compared
byte for byte); a picture without a .txt holds no code, and any text read from it is wrong.
Every folder below FOLDER that holds pictures is a set of its own.

For each set and reader: pictures read correctly, wrong texts, missed codes, the median and the
95th-percentile time per picture; then the engine's ratios to each peer. Every reader reads
each picture once untimed before the timed run.

Options:
  --frame WxH       place every picture at the centre of a W x H frame of plain gray first
                    (scaled down to fit when larger), the same for every reader
  --csv FILE        write one line per picture and reader to FILE
  --markdown        print the tables as Markdown
  --readers LIST    only these readers, comma-separated (e.g. engine,zxing)
  --verbose         show the engine's log
  -h, --help        this text
)";

BenchOptions ParseBenchOptions(int argc, char** argv)
{
	BenchOptions o;
	for (int i = 1; i < argc; ++i) {
		const char* a = argv[i];
		// An option that needs a value but comes last matches no branch below and ends in the
		// final else, which is why that message covers both cases.
		const bool hasValue = i + 1 < argc;
		// Anything without a leading dash is a folder, and folders and options may be mixed. A
		// lone "-" counts as an unknown option here, not as standard input.
		if (a[0] != '-')
			o.folders.emplace_back(a);
		else if (!std::strcmp(a, "--markdown"))
			o.markdown = true;
		else if (!std::strcmp(a, "--verbose"))
			o.verbose = true;
		else if (!std::strcmp(a, "-h") || !std::strcmp(a, "--help"))
			o.help = true;
		else if (!std::strcmp(a, "--frame") && hasValue) {
			if (!kxtools::ParseFrameSize(argv[++i], o.frame)) {
				o.error = std::string("--frame wants WxH, not ") + argv[i];
				return o;
			}
		} else if (!std::strcmp(a, "--csv") && hasValue)
			o.csv = argv[++i];
		else if (!std::strcmp(a, "--readers") && hasValue) {
			std::stringstream list(argv[++i]);
			// Empty items are dropped, so "engine,,zxing" gives two names. A second --readers adds
			// to the list, and the names are not checked against the known readers here.
			for (std::string name; std::getline(list, name, ',');)
				if (!name.empty())
					o.readers.push_back(name);
		} else {
			o.error = std::string("unknown option or missing value: ") + a;
			return o;
		}
	}
	// Asking for help is valid without a folder.
	if (o.folders.empty() && !o.help)
		o.error = "no folder given";
	return o;
}

} // namespace kxbench
