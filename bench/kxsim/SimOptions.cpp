// SPDX-License-Identifier: Apache-2.0
#include "bench/kxsim/SimOptions.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace kxsim {

// Turns the command line into a SimOptions and holds the help text and the list of reader names.
// ParseSimOptions() reads the arguments from left to right, splits comma-separated values with
// List(), and checks the chosen readers against AllReaderNames() at the end. It prints nothing and
// does not exit: problems come back in the error field, which the caller has to look at before
// using the rest.
const char* const kSimUsage =
	R"(usage: kxsim [OPTIONS]

Runs fixed clips of a hand-held camera looking at QR codes (approach, pan, shake, light change,
low light, cut; 1280 x 720 at 30 frames a second) through each reader, every frame read, one
thread, and measures how soon each code is read after it comes into view, whether it stays read,
wrong texts, and the time per frame. Readers:
  engine         Process()
  engine-one     ProcessExtended() with KX_SCAN_ALL (the three first options)
  engine-ext     ProcessExtended() with every option, every code of the frame
  engine-stream  ProcessExtended() with KX_SCAN_ALL and the stream option (one stream per clip)
  zxing          zxing-cpp's ReadBarcodes() with default settings
and each engine reader with "+zoom": the camera applies the engine's zoomRatio as a digital zoom
(1x to 4x, smoothed) to the next frames. zxing gives no zoom. Without --readers every one runs
but engine-ext+zoom.

Options:
  --readers LIST   only these, comma-separated (e.g. engine-one,engine-one+zoom,zxing)
  --clips LIST     only the clips whose names begin so (e.g. approach,cut-2)
  --markdown       print the tables as Markdown
  --csv FILE       write one line per reader and frame to FILE
  --frames DIR     write every clip's frames at zoom 1 as DIR/CLIP-NNN.png
  --scenes         print the scene table and stop
  --verbose        show the engine's log
  -h, --help       this text

KX_ADAPTER_THREADS is set to 1 unless it is set already. KXSIM_REDETECT_FRAMES and KXSIM_TRACK_MARGIN,
when set, give engine-stream those settings of the stream option instead of its defaults.
)";

const std::vector<std::string>& AllReaderNames()
{
	// A reader name is accepted only if it stands here, spelled exactly so. A new reader needs its
	// line in the usage text too.
	static const std::vector<std::string> names{"engine",          "engine+zoom",        "engine-one",
	                                            "engine-one+zoom", "engine-ext",         "engine-ext+zoom",
	                                            "engine-stream",   "engine-stream+zoom", "zxing"};
	return names;
}

std::vector<std::string> DefaultReaderNames()
{
	std::vector<std::string> names = AllReaderNames();
	// The name must be in the list: erase() on end() is undefined behaviour.
	names.erase(std::find(names.begin(), names.end(), "engine-ext+zoom"));
	return names;
}

namespace {

// Empty pieces are dropped, so "approach,,cut-2," gives two names. Spaces are kept: "engine,
// zxing" yields " zxing", which is then refused as a reader. A text with nothing but commas gives
// an empty list, which stands for the default choice.
std::vector<std::string> List(const char* text)
{
	std::vector<std::string> out;
	std::stringstream list(text);
	for (std::string name; std::getline(list, name, ',');)
		if (!name.empty())
			out.push_back(name);
	return out;
}

} // namespace

SimOptions ParseSimOptions(int argc, char** argv)
{
	SimOptions o;
	for (int i = 1; i < argc; ++i) {
		const char* a = argv[i];
		// An option that needs a value but comes last fails its test and falls through to the
		// error below. Otherwise the next argument is taken whatever it looks like: "--csv
		// --markdown" names a file "--markdown". A repeated option replaces the earlier value.
		const bool hasValue = i + 1 < argc;
		if (!std::strcmp(a, "--markdown"))
			o.markdown = true;
		else if (!std::strcmp(a, "--scenes"))
			o.scenes = true;
		else if (!std::strcmp(a, "--verbose"))
			o.verbose = true;
		else if (!std::strcmp(a, "-h") || !std::strcmp(a, "--help"))
			o.help = true;
		else if (!std::strcmp(a, "--csv") && hasValue)
			o.csv = argv[++i];
		else if (!std::strcmp(a, "--frames") && hasValue)
			o.framesDir = argv[++i];
		else if (!std::strcmp(a, "--readers") && hasValue)
			o.readers = List(argv[++i]);
		else if (!std::strcmp(a, "--clips") && hasValue)
			o.clips = List(argv[++i]);
		else {
			o.error = std::string("unknown option or missing value: ") + a;
			// Options before the bad one stay set; those after it are not read, not even --help.
			return o;
		}
	}
	// Only reader names are checked, and the first unknown one is reported. Clip names pass
	// through unchecked.
	const auto& all = AllReaderNames();
	for (const std::string& r : o.readers)
		if (std::find(all.begin(), all.end(), r) == all.end()) {
			o.error = "no reader " + r;
			break;
		}
	return o;
}

} // namespace kxsim
