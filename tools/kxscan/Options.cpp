// SPDX-License-Identifier: Apache-2.0
#include "tools/kxscan/Options.h"

#include "tools/common/Framing.h"
#include "client/Formats.h"

#include <cstring>

namespace kxscan {

// The manual page is made from this text (ManPage.cpp): a short line "Name:" starts a section,
// and in the sections an entry is "  TERM  text", its text going on in lines indented further.
const char* const kUsage =
	R"usage(usage: kxscan [OPTIONS] PATH...
       kxscan --classify [--picture DIR] [--json] PATH...

Scans pictures and videos for 2-D codes with the KXScanCode engine, through its C functions:
every picture, or every frame of a video, is turned into 8-bit gray and given to
ProcessExtended() with every option on, which reads every code of the frame, of every
symbology (QR Code, Data Matrix, Aztec, PDF417, EAN-13, Code 128...), retries the hard ones,
looks for small and packed codes at their own scale, and gives texts of any length. With --fixed the frame goes to Process() instead, the fixed
pipeline a phone's camera app runs: QR codes, one a frame. PATH may be a picture (png, jpg,
webp, bmp, tif, pgm...), a video (mp4, avi, mkv, mov, webm...), a folder, which is searched
recursively for both in name order, or - for a picture read from standard input.

Prints one line per code (clip.mp4#000012 names frame 12 of a video):
  photo.png: qrcode zoom=1.00 region=412,188,300,298 corners=416,192;708,192;708,482;416,482 format=QRCode step=pipeline text=Hello
  other.png: no code                 nothing found
  other.png: no code (othercode ...) a code was found but not decoded
After the name: the class of the code's region, the camera zoom the engine recommends for the
next frames, the crop of region 0 in the frame (x,y,width,height; for the code read there
only), the symbol's corners in frame pixels (top-left, top-right, bottom-right, bottom-left),
its symbology, the step that read it, mirrored=1 for a code read from its mirror image, and
the text.
With --fixed a line has no corners, format or step, and texts are at most 1000 bytes (the
result record's field): a longer one is "no code (...)". Texts keep to one line: line breaks,
tabs, backslashes and other control bytes are escaped. After the last input a line on
standard error says how many codes were read from how many pictures and frames, and in how
long. On a terminal a progress line on standard error names the input being read.

Options:
  --fixed           scan with Process() alone, as the phone does: the code nearest the
                    centre, QR codes only, texts of at most 1000 bytes; one line a picture
  --extended        every code and every option, the default (kept for older scripts)
  --formats LIST    report only these symbologies, given as a list with commas of QRCode,
                    MicroQRCode, DataMatrix, Aztec, PDF417, MaxiCode, Code128, Code39,
                    Code93, Codabar, EAN-13, EAN-8, UPC-A, UPC-E, ITF, DataBar,
                    DataBarExpanded, in any case, or as zbarimg names them (qrcode, ean13,
                    i25, databar-exp...)
  --stream          scan each video, each folder, and the pictures named one after
                    another, as one stream of frames (ProcessExtended's stream option):
                    a frame first looks where the codes of the last frames were; the line
                    adds tracked=1 when the frame was read there without the detector, and
                    repeat=1 when its text was read in the stream's previous frames
  --json            one JSON object per line instead, with every field of the engine's
                    CodeInfoResult and PointLocationInfo records, the full text, and
                    "codes", each with text, format, bytes (what the code holds, in
                    Base64), content (zxing-cpp's hint: text, binary, mixed, gs1,
                    iso15434, unknown-eci), eci, class, step, region, mirrored and corners
                    ([x, y] four times), regionCount, smallCodes and detectorPasses
                    (the detector's passes over the frame); with --stream tracked,
                    repeat, streamFrames, framesSinceDetection, motionBlur (pixels,
                    measured on a tracked frame not read at once) and blurSkipped (1:
                    too blurred to read through, the frame ended there); an input
                    that could not be read, or a frame the engine refused, is
                    {"input": NAME, "error": WHY}
  --raw             print only what each code holds, its bytes as they are (a binary
                    payload, Shift-JIS, ...; with --fixed the text), one code a line, as
                    zbarimg --raw -Sbinary; nothing for an input without a text
  -q, --quiet       print only the inputs that gave a text, and no summary line
  -j N, --jobs N    scan with N worker processes, each with its own engine (0: one per
                    core this process may run on); the output is the same, in the same
                    order, as with one. A video, and with --stream a whole stream, goes
                    to one worker
  --resume FILE     skip the inputs FILE already holds a result for: FILE is the JSON
                    lines (--json, which --resume needs) of an earlier run over the same
                    paths, written as they were given. Inputs that failed there are read
                    again. When standard output appends to FILE, a last line cut short
                    (the run was stopped while writing it) is removed first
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
                    names the vendor root it looked in and the file at fault: missing,
                    damaged, or refused by the adapter); an input could not be read (a
                    missing file, a file or folder without permission, a picture the image
                    library does not read, a folder without a picture or video), or the
                    engine refused a frame (too large, for one): each is named with the
                    reason and the engine's message on standard error, and the other inputs
                    still run; an annotated or exported picture could not be written

Environment:
  KX_VENDOR_ROOT    the folder holding lib64/libPmNNAdapter.so and etc/KXscanCode/*.bin
                    with their SHA256SUMS (default: KXScanCode/vendor beside
                    libKXScanCode.so, where the build and an install put them)
  KX_LOG            where the engine's log goes with --verbose (stderr, none, file:PATH)
  KX_ADAPTER_THREADS
                    threads for each engine's networks (default: one); the workers of -j
                    also keep the image library to one thread unless it is set

Examples:
  kxscan photo.jpg
                    every code of a picture
  kxscan --fixed --json photo.jpg
                    what the phone's pipeline reads there, with every field of its records
  kxscan -q --raw --formats ean13,upca shelf/
                    the texts of the EAN-13 and UPC-A codes of a folder's pictures alone
  kxscan -j 0 --json photos/ > photos.jsonl
                    a folder on every core, one JSON object a picture
  kxscan -j 0 --json --resume photos.jsonl photos/ >> photos.jsonl
                    the same run after a stop: what photos.jsonl holds is not read again
  kxscan --stream --annotate seen/ clip.mp4
                    a video as a camera's stream, each frame drawn with what was read

See also:
  zbarimg(1)        ZBar's reader, whose --raw, -q, exit status and closing line kxscan
                    follows
  README.md         in the KXScanCode sources: the engine's C functions, its Python and
                    Java bindings, kxbench and kxsim
)usage";

namespace {

// Takes the argument after position i as the option's value and moves i onto it, so that the loop
// in ParseOptions does not read the value as an argument of its own. For "--annotate out" with i =
// 1, value becomes "out" and i becomes 2, and the loop goes on at 3. On failure value and i stay
// unchanged.
bool TakeValue(int argc, char** argv, int& i, std::string& value, Options& o)
{
	if (i + 1 >= argc) {
		o.error = std::string(argv[i]) + " needs a value";
		return false;
	}
	// Taken whatever it looks like: a value may begin with '-', so "--annotate --json" names a
	// folder "--json" and does not switch JSON on.
	value = argv[++i];
	return true;
}

// Finds the switch that an argument stands for and returns the address of its field in o, or null
// when the argument is no plain switch. The pointer is valid only as long as o stays in place;
// ParseOptions writes through it at once. A new switch without a value needs just a row in the
// table.
bool* Flag(Options& o, const char* a)
{
	const struct
	{
		const char* name;
		// A pointer to member names the field without an object, so the table can be written once
		// and applied to the o that was passed in. Two names may share a field, as -q and --quiet
		// do.
		bool Options::*field;
	} flags[] = {
		{"--json", &Options::json},       {"--raw", &Options::raw},           {"-q", &Options::quiet},
		{"--quiet", &Options::quiet},     {"--classify", &Options::classify}, {"--extended", &Options::extended},
		{"--fixed", &Options::fixed},     {"--stream", &Options::stream},     {"--verbose", &Options::verbose},
		{"--version", &Options::version}, {"--man", &Options::man},           {"-h", &Options::help},
		{"--help", &Options::help}};
	// Names must match whole: neither shortened names such as "--verb" nor joined letters such as
	// "-qh" are recognised.
	for (const auto& f : flags)
		if (!std::strcmp(a, f.name))
			return &(o.*f.field);
	return nullptr;
}

// 0 is one worker per core.
bool ParseJobs(const std::string& text, int& jobs)
{
	// Only digits pass, which refuses an empty text, signs and spaces. Four digits at most keep
	// the number at or below 9999, so stoi can neither throw nor overflow: "0008" gives 8, while
	// "00008" is refused.
	if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
		return false;
	// Stored before the upper limit is checked, so after a false return jobs may hold a number out
	// of range; the caller must then report an error.
	jobs = std::stoi(text);
	return jobs <= kMaxJobs;
}

// -j N, --jobs N, or -jN as make takes it.
bool JobsOption(int argc, char** argv, int& i, Options& o)
{
	const char* a = argv[i];
	std::string value;
	// The joined form is tried first: "-j4" gives "4", while a bare "-j" has nothing at a[2] and
	// falls through to take the next argument. "--jobs" does not match here because its second
	// character is '-'. Anything else that begins with "-j" is taken as a number, so "-json" is
	// answered with the message about workers.
	if (!std::strncmp(a, "-j", 2) && a[2] != '\0')
		value = a + 2;
	else if (std::strcmp(a, "-j") && std::strcmp(a, "--jobs"))
		return false;
	else if (!TakeValue(argc, argv, i, value, o))
		return true;
	// Reached only with a value in hand; a missing one has already returned with its own message.
	if (!ParseJobs(value, o.jobs))
		o.error = "-j wants a number of workers from 0 to " + std::to_string(kMaxJobs) + ", not " + value;
	// True says that the argument was a jobs option, not that its value was good. A bad value
	// shows in o.error alone, which ends the loop in ParseOptions.
	return true;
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
		// The && leaves ParseFrameSize out when the value is missing, so the message from
		// TakeValue is not replaced by one about a wrong size.
		if (TakeValue(argc, argv, i, value, o) && !kxtools::ParseFrameSize(value.c_str(), o.frame))
			o.error = "--frame wants WxH, not " + value;
		// The option was recognised, so the answer is true even after a bad value; the message
		// already stands in o.error.
		return true;
	}
	if (!std::strcmp(a, "--resume"))
		return TakeValue(argc, argv, i, o.resumeFile, o);
	// Covers the three spellings of the jobs option and sets its own error, so there is nothing
	// more to check here.
	if (JobsOption(argc, argv, i, o))
		return true;
	if (!std::strcmp(a, "--formats")) {
		std::string unknown;
		// As with --frame, parsing is skipped when no value was taken. When the list is refused,
		// unknown supplies the name for the message, and the names that are known follow it.
		if (TakeValue(argc, argv, i, value, o) && !kxtools::ParseFormats(value, o.formats, unknown))
			o.error = "--formats: not a symbology: " + unknown + " (known: " + kxtools::KnownFormats() + ")";
		return true;
	}
	// Nothing matched, so ParseOptions reports the argument as an unknown option.
	return false;
}

// Looks for options that do not go together and returns the message for the first clash, or an
// empty string when there is none. It needs the finished Options, since the arguments may come in
// any order. The order of the checks decides which message appears: --fixed --stream --classify is
// answered by the first one.
std::string Conflict(const Options& o)
{
	if (o.fixed && (o.extended || o.stream || !o.formats.empty()))
		return "--fixed runs the phone's pipeline alone; --extended, --formats and --stream read beyond it";
	// Resuming relies on the JSON lines of the earlier run, so --resume without --json is refused,
	// with or without --classify.
	if (!o.resumeFile.empty() && !o.json)
		return "--resume reads the JSON lines of an earlier run; it goes with --json";
	if (!o.pictureDir.empty() && !o.classify)
		return "--picture goes with --classify";
	// Options that are not listed here stay allowed with --classify, among them --json, --frame
	// and -j.
	if (o.classify && (!o.annotateDir.empty() || o.extended || o.fixed || o.stream || !o.formats.empty() || o.raw))
		return "--classify sorts pictures; --annotate, --extended, --fixed, --formats, --stream and --raw go with scanning";
	if (o.raw && o.json)
		return "--raw and --json are two ways of printing; choose one";
	// Help, version and manual page need no input. "-" for standard input counts as one, because
	// ParseOptions puts it among the inputs.
	if (o.inputs.empty() && !o.help && !o.version && !o.man)
		return "no picture, video or folder given";
	return {};
}

} // namespace

// Turns the arguments into an Options without printing or exiting: a problem is left as text in
// error, which the caller must check before it relies on the rest. Parsing stops at the first
// error, so the fields then reflect only the arguments up to that point. Inputs keep their order,
// and repeated ones are kept too.
Options ParseOptions(int argc, char** argv)
{
	Options o;
	// Set by "--", after which everything is a path: "kxscan -- -x.png" scans a file named
	// "-x.png".
	bool onlyPaths = false;
	// Starts at 1 to pass over the program's name. An option with a value moves i itself, which is
	// why i goes to ValueOption by reference.
	for (int i = 1; i < argc && o.error.empty(); ++i) {
		const char* a = argv[i];
		// This test has to come first: it lets a second "--" through as a path and keeps a lone
		// "-" from being looked up as an option. An empty argument does not begin with '-' and so
		// becomes an input as well.
		if (onlyPaths || a[0] != '-' || std::strcmp(a, "-") == 0)
			o.inputs.emplace_back(a);
		else if (!std::strcmp(a, "--"))
			onlyPaths = true;
		else if (bool* flag = Flag(o, a))
			*flag = true;
		else if (!ValueOption(argc, argv, i, o))
			o.error = std::string("unknown option ") + a;
	}
	// Conflicts are looked for only after clean parsing; otherwise half-read options could replace
	// the first error with a misleading one, such as a missing input that stood further on.
	if (o.error.empty())
		o.error = Conflict(o);
	return o;
}

} // namespace kxscan
