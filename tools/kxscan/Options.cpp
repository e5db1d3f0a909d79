// SPDX-License-Identifier: Apache-2.0
#include "tools/kxscan/Options.h"

#include "tools/common/Framing.h"
#include "tools/kxscan/Formats.h"

#include <cstring>

namespace kxscan {

// The manual page is made from this text (ManPage.cpp): a short line "Name:" starts a section,
// and in the sections an entry is "  TERM  text", its text going on in lines indented further.
const char* const kUsage =
	R"usage(usage: kxscan [OPTIONS] PATH...
       kxscan --classify [--picture DIR] [--json] PATH...

Scans pictures and videos for 2-D codes with the KXScanCode engine, the way a camera app
drives it: every picture, or every frame of a video, is turned into 8-bit gray and given to
Process(). PATH may be a picture (png, jpg, webp, bmp, tif, pgm...), a video (mp4, avi, mkv,
mov, webm...), a folder, which is searched recursively for both in name order, or - for a
picture read from standard input.

Prints one line per picture or video frame (clip.mp4#000012 names frame 12):
  photo.png: qrcode zoom=1.00 region=412,188,300,298 text=Hello
               |         |          |                   '- the decoded text
               |         |          '- the code's crop in the frame: x,y,width,height
               |         '- the camera zoom the engine recommends for the next frames
               '- the code type
  other.png: no code                 nothing found
  other.png: no code (othercode ...) a code was found but not decoded
Texts keep to one line: line breaks, tabs, backslashes and other control bytes are escaped.
Process() gives texts of at most 1000 bytes; a longer one is "no code (...)", and --extended
reads it. After the last input a line on standard error says how many codes were read from
how many pictures and frames, and in how long.

Options:
  --extended        scan with ProcessExtended() and every option on: every code of the
                    frame, retries, other symbologies, codes that fill the frame, the
                    hard cases, the full text however long; one line per code, with its
                    corners in frame pixels (corners=x,y;x,y;x,y;x,y: top-left, top-right,
                    bottom-right, bottom-left of the symbol), its symbology (format=) and
                    the step that read it (step=); region= only for region 0's code
  --formats LIST    with --extended (implied): report only these symbologies, given
                    as a list with commas of QRCode, MicroQRCode, DataMatrix, Aztec, PDF417,
                    MaxiCode, Code128, Code39, Code93, Codabar, EAN-13, EAN-8, UPC-A,
                    UPC-E, ITF, DataBar, DataBarExpanded, in any case, or as zbarimg
                    names them (qrcode, ean13, i25, databar-exp...)
  --stream          scan each video, each folder, and the pictures named one after
                    another, as one stream of frames (ProcessExtended's stream option;
                    implies --extended's way of reading): a frame first looks where the
                    codes of the last frames were; the line adds tracked=1 when the frame
                    was read there without the detector, and repeat=1 when its text was
                    read in the stream's previous frames
  --json            one JSON object per line instead, with every field of the engine's
                    CodeInfoResult and PointLocationInfo records; with --extended also
                    the full text, and "codes", each with text, format, class, step,
                    region and corners ([x, y] four times); with --stream tracked, repeat,
                    streamFrames and framesSinceDetection
  --raw             print only the decoded texts as they are, one per line (every code's
                    with --extended); nothing for an input without a text
  -q, --quiet       print only the inputs that gave a text, and no summary line
  --annotate DIR    write DIR/NAME.png: the picture with the detection box (green), the
                    enlarged crop (orange), each code's corners (magenta) and the decoded
                    text drawn on it; and DIR/NAME.regionN.png: each code region as it went
                    to the decoder (after rectification and super-resolution)
  --frame WxH       place each picture at the centre of a W x H frame of plain gray
                    first (scaled down to fit when larger), as kxbench does
  --classify        sort each whole picture with GraphClassifyProcess() instead of
                    scanning it: class 0, the picture shows a code; class 1, it does not
  --picture DIR     with --classify: write the picture the engine exports for class 0
                    (Base64 text) back as DIR/NAME.png
  --verbose         show the engine's own log, debug messages and stage timings
                    included, and the image and video libraries' warnings
  --version         print kxscan's version and when the engine library was built
  --man             print this text as a manual page (roff)
  -h, --help        this text

Exit status:
  0                 every input produced a text (with --classify: a class)
  1                 some input did not; a video counts when any of its frames did
  2                 a usage error; the engine did not start (Init failed: the message
                    names the vendor root it looked in); an input could not be read, or
                    a folder held no picture or video (each is named, and the others still
                    run); an annotated or exported picture could not be written

Environment:
  KX_VENDOR_ROOT    the folder holding lib64/libPmNNAdapter.so and etc/KXscanCode/*.bin
                    (default: KXScanCode/vendor beside libKXScanCode.so, where the build
                    and an install put them)
  KX_LOG            where the engine's log goes with --verbose (stderr, none, file:PATH)
)usage";

namespace {

// Reads the argument after argv[i] into value and moves i onto it, so the loop in ParseOptions
// does not read the value as an option or a path. The value is taken as it stands, even when it
// begins with '-'.
bool TakeValue(int argc, char** argv, int& i, std::string& value, Options& o)
{
	// i stays on the option here, and value is left untouched.
	if (i + 1 >= argc) {
		o.error = std::string(argv[i]) + " needs a value";
		return false;
	}
	value = argv[++i];
	return true;
}

// Finds the field that a plain switch sets, or null when the argument is not one, in which case
// ParseOptions tries ValueOption. The pointer leads into o and is good only as long as o is. Names
// are compared whole, so short switches cannot be joined: -qh matches nothing here.
bool* Flag(Options& o, const char* a)
{
	// Pairs each spelling with a pointer to a member of Options, so that two spellings can share a
	// field, as -q and --quiet do. A new switch needs a row here and an entry in kUsage, from
	// which both the help and the manual page are made.
	const struct {
		const char* name;
		bool Options::*field;
	} flags[] = {{"--json", &Options::json},         {"--raw", &Options::raw},       {"-q", &Options::quiet},
	             {"--quiet", &Options::quiet},       {"--classify", &Options::classify},
	             {"--extended", &Options::extended}, {"--stream", &Options::stream}, {"--verbose", &Options::verbose},
	             {"--version", &Options::version},   {"--man", &Options::man},       {"-h", &Options::help},
	             {"--help", &Options::help}};
	for (const auto& f : flags)
		if (!std::strcmp(a, f.name))
			return &(o.*f.field);
	return nullptr;
}

// An option with a value; false when it is not one, or (with error set) its value is wrong.
bool ValueOption(int argc, char** argv, int& i, Options& o)
{
	const char* a = argv[i];
	std::string value;
	if (!std::strcmp(a, "--annotate"))
		return TakeValue(argc, argv, i, o.annotateDir, o);
	if (!std::strcmp(a, "--picture"))
		return TakeValue(argc, argv, i, o.pictureDir, o);
	if (!std::strcmp(a, "--frame")) {
		// When the value is absent, && skips ParseFrameSize and the message from TakeValue stays.
		// With "--frame 640x480" the size goes straight into o.frame, and a value that cannot be
		// read is quoted in the message.
		if (TakeValue(argc, argv, i, value, o) && !kxtools::ParseFrameSize(value.c_str(), o.frame))
			o.error = "--frame wants WxH, not " + value;
		// True even after a wrong value, since the option itself was recognised. ParseOptions
		// takes false to mean an unknown option and would write that message over this one.
		return true;
	}
	if (!std::strcmp(a, "--formats")) {
		std::string unknown;
		// "qr,ean13" puts QRCode and EAN-13 into o.formats. A second --formats adds to the same
		// set and does not replace it. The message lists the engine's names, so the user sees what
		// can be chosen.
		if (TakeValue(argc, argv, i, value, o) && !ParseFormats(value, o.formats, unknown))
			o.error = "--formats: not a symbology: " + unknown + " (known: " + KnownFormats() + ")";
		return true;
	}
	return false;
}

// Tests the finished options against each other, which cannot be done while parsing because the
// switches may come in any order. It gives the message for the first rule broken, or an empty
// string when the options fit together.
std::string Conflict(const Options& o)
{
	if (!o.pictureDir.empty() && !o.classify)
		return "--picture goes with --classify";
	// formats is tested by itself because ParseOptions sets extended from it only after this call.
	// --json is not in the list, as a class can be printed as JSON too.
	if (o.classify && (!o.annotateDir.empty() || o.extended || o.stream || !o.formats.empty() || o.raw))
		return "--classify sorts pictures; --annotate, --extended, --formats, --stream and --raw go with scanning";
	if (o.raw && o.json)
		return "--raw and --json are two ways of printing; choose one";
	// Help, version and the manual page are complete without an input. With --version, main goes
	// on to scan if there are inputs.
	if (o.inputs.empty() && !o.help && !o.version && !o.man)
		return "no picture, video or folder given";
	return {};
}

} // namespace

// Reads the arguments from left to right, then checks how they fit together. It prints nothing and
// does not exit: a mistake comes back in error, and main decides what to show. Each argument is
// tried as a path, then as "--", then as a switch, and last as an option with a value.
Options ParseOptions(int argc, char** argv)
{
	Options o;
	bool onlyPaths = false;
	// Starts at 1 to pass over the program's name. The loop ends at the first error, so later
	// arguments cannot replace its message, and they are not read at all.
	for (int i = 1; i < argc && o.error.empty(); ++i) {
		const char* a = argv[i];
		// A lone "-" is an input, the picture from standard input, and not an option. After "--"
		// everything is a path, so "-- -q.png" names a file that begins with a dash.
		if (onlyPaths || a[0] != '-' || std::strcmp(a, "-") == 0)
			o.inputs.emplace_back(a);
		else if (!std::strcmp(a, "--"))
			onlyPaths = true;
		else if (bool* flag = Flag(o, a))
			*flag = true;
		else if (!ValueOption(argc, argv, i, o))
			o.error = std::string("unknown option ") + a;
	}
	// After a parse error the options are incomplete, and a conflict found in them could hide the
	// real mistake.
	if (o.error.empty())
		o.error = Conflict(o);
	// --formats implies --extended. Set here, after the loop, it holds wherever --formats stood on
	// the command line, and the rest of the program needs to look only at extended to choose the
	// way of reading.
	o.extended |= !o.formats.empty();
	return o;
}

} // namespace kxscan
