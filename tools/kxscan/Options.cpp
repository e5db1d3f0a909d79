// SPDX-License-Identifier: Apache-2.0
#include "tools/kxscan/Options.h"

#include "tools/common/Framing.h"

#include <cstring>

namespace kxscan {

const char* const kUsage =
	R"(usage: kxscan [OPTIONS] PATH...

Scans pictures and videos for 2-D codes with the KXScanCode engine, the way a camera app
drives it: every picture, or every frame of a video, is turned into 8-bit gray and given to
Process(). PATH may be a picture (png, jpg, webp, bmp, tif, pgm...), a video (mp4, avi, mkv,
mov, webm...) or a folder, which is searched recursively for both.

Prints one line per picture or video frame:
  photo.png: qrcode zoom=1.00 region=412,188,300,298 text=Hello
               |         |          |                   '- the decoded text
               |         |          '- the code's crop in the frame: x,y,width,height
               |         '- the camera zoom the engine recommends for the next frames
               '- the code type
  other.png: no code                 nothing found
  other.png: no code (othercode ...) a code was found but not decoded

Options:
  --json            one JSON object per line instead, with every field of the engine's
                    CodeInfoResult and PointLocationInfo records
  --annotate DIR    write DIR/NAME.png: the picture with the detection box (green), the
                    enlarged crop (orange) and the decoded text drawn on it; and
                    DIR/NAME.region0.png: the code region as it went to the decoder
                    (after rectification and super-resolution)
  --extended        scan with ProcessExtended() and every option on: recovery retries,
                    othercode regions read with every symbology, QR regions with the QR
                    formats alone, the full text however long; the line names the
                    symbology and the step that read it (format=, step=)
  --classify        sort each whole picture into class 0 or 1 with GraphClassifyProcess()
                    instead of scanning it
  --picture DIR     with --classify: write the picture the engine exports (Base64 text)
                    back as DIR/NAME.png
  --frame WxH       place each picture at the centre of a W x H frame of plain gray
                    first (scaled down to fit when larger), as kxbench does
  --verbose         show the engine's own log, debug messages and stage timings included
  --version         print when the engine library was built
  -h, --help        this text

Exit status: 0 when every input produced a text (or a class), 1 when some did not, 2 on a
usage error or when an input could not be read (it is named; the others still run). A video
counts as producing a text when any of its frames did. When not every model loads, kxscan
warns and scans with those that did, as a camera app would.

Environment: KX_VENDOR_ROOT is the folder holding lib64/libPmNNAdapter.so and
etc/KXscanCode/*.bin (default: KXScanCode/vendor beside libKXScanCode.so, where the build
and an install put them).
)";

namespace {

bool TakeValue(int argc, char** argv, int& i, std::string& value, Options& o)
{
	if (i + 1 >= argc) {
		o.error = std::string(argv[i]) + " needs a value";
		return false;
	}
	value = argv[++i];
	return true;
}

} // namespace

Options ParseOptions(int argc, char** argv)
{
	Options o;
	bool onlyPaths = false;
	for (int i = 1; i < argc; ++i) {
		const char* a = argv[i];
		if (onlyPaths || a[0] != '-' || std::strcmp(a, "-") == 0)
			o.inputs.emplace_back(a);
		else if (!std::strcmp(a, "--"))
			onlyPaths = true;
		else if (!std::strcmp(a, "--json"))
			o.json = true;
		else if (!std::strcmp(a, "--classify"))
			o.classify = true;
		else if (!std::strcmp(a, "--extended"))
			o.extended = true;
		else if (!std::strcmp(a, "--verbose"))
			o.verbose = true;
		else if (!std::strcmp(a, "--version"))
			o.version = true;
		else if (!std::strcmp(a, "-h") || !std::strcmp(a, "--help"))
			o.help = true;
		else if (!std::strcmp(a, "--annotate")) {
			if (!TakeValue(argc, argv, i, o.annotateDir, o))
				return o;
		} else if (!std::strcmp(a, "--frame")) {
			std::string size;
			if (!TakeValue(argc, argv, i, size, o))
				return o;
			if (!kxtools::ParseFrameSize(size.c_str(), o.frame)) {
				o.error = "--frame wants WxH, not " + size;
				return o;
			}
		} else if (!std::strcmp(a, "--picture")) {
			if (!TakeValue(argc, argv, i, o.pictureDir, o))
				return o;
		} else {
			o.error = std::string("unknown option ") + a;
			return o;
		}
	}
	if (!o.pictureDir.empty() && !o.classify)
		o.error = "--picture goes with --classify";
	else if (!o.annotateDir.empty() && o.classify)
		o.error = "--annotate shows scanning; it does not go with --classify";
	else if (o.inputs.empty() && !o.help && !o.version)
		o.error = "no picture, video or folder given";
	return o;
}

} // namespace kxscan
