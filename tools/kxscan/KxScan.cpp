// SPDX-License-Identifier: Apache-2.0
// kxscan: scans pictures, folders and videos with the engine, through its public C functions only.
#include "tools/common/EngineSession.h"
#include "tools/common/Framing.h"
#include "tools/common/Inputs.h"
#include "tools/common/Progress.h"
#include "tools/kxscan/Annotator.h"
#include "tools/kxscan/DebugGate.h"
#include "tools/kxscan/ManPage.h"
#include "tools/kxscan/Options.h"
#include "tools/kxscan/Report.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace kxtools;

namespace kxscan {

namespace {

// Runs the command line: main parses the options and answers those that need no scan, and Run
// starts the engine, expands the inputs and passes each through ScanInput to one Scanner. A
// picture is one call of Scanner::run, a video one call per frame. Results go to standard output,
// error messages and the summary to standard error. The Scanner's Tally gathers what happened on
// the way, and Run turns it into one of these exit codes.
enum Exit { kAllDecoded = 0, kSomeMissing = 1, kUsageOrFileError = 2 };

// What the summary line and the exit status are made of.
struct Tally
{
	// Each video frame counts as an image. missing and failed only go from false to true, so one
	// bad input marks the whole run.
	int images = 0, symbols = 0, undecoded = 0;
	bool missing = false, failed = false;
};

// Scans or classifies, prints and counts, one picture at a time. It keeps references to the
// options and the engine, so both must outlive it.
class Scanner
{
public:
	Scanner(const Options& options, EngineSession& engine) : options_(options), engine_(engine)
	{
		if (!options.annotateDir.empty())
			annotator_ = std::make_unique<Annotator>(options.annotateDir);
	}

	// Scans or classifies one picture or frame; true when it produced a text (or a class).
	bool run(const std::string& name, const std::string& label, int frame, const cv::Mat& picture, const StreamStep* step)
	{
		// With --frame, the sizes and positions reported from here on belong to the frame and not
		// to the picture as it was read.
		const cv::Mat gray = options_.frame.empty() ? picture : PlaceInFrame(picture, options_.frame);
		++tally.images;
		return options_.classify ? classify(name, label, frame, gray) : scan(name, label, frame, gray, step);
	}

	void fileError(const std::string& name, const std::string& why)
	{
		progress.clear();
		std::fprintf(stderr, "kxscan: %s: %s\n", name.c_str(), why.c_str());
		if (options_.json)
			print(ErrorJson(name, why));
		tally.failed = true;
	}

	Progress progress{true};
	Tally tally;

private:
	// --formats needs no test here, because ParseOptions turns it into extended.
	ScanMode Mode() const { return options_.extended || options_.stream ? ScanMode::EveryCode : ScanMode::Process; }

	bool scan(const std::string& name, const std::string& label, int frame, const cv::Mat& gray, const StreamStep* step)
	{
		if (annotator_)
			annotator_->begin();
		// The region hook fills the annotator during this call, so begin has to come before it and
		// write after it.
		ScanOutcome outcome = engine_.Scan(gray, Mode(), step);
		// Comes before the counting and printing, so that both work on the same set of codes.
		KeepFormats(outcome, options_.formats);
		const bool produced = outcome.anyText();
		// Three entries in codes add 3. With codes empty, a text still adds 1 and no text adds 0.
		tally.symbols += outcome.codes.empty() ? (produced ? 1 : 0) : static_cast<int>(outcome.codes.size());
		tally.undecoded += !produced && outcome.found() ? 1 : 0;
		if (options_.raw)
			for (const std::string& text : RawTexts(outcome))
				print(text);
		else if (options_.json)
			print(ScanJson(name, frame, gray.cols, gray.rows, outcome));
		else if (produced || !options_.quiet)
			for (const std::string& line : ScanLines(Framed(name, frame), outcome))
				print(line);
		// Files are named from label and not from name, which is the input's path. Frame 12 of
		// label clip becomes clip-f000012, without the '#' of the printed lines.
		if (annotator_ && !annotator_->write(Framed(label, frame, "-f"), gray, outcome))
			tally.failed = true;
		return produced;
	}

	bool classify(const std::string& name, const std::string& label, int frame, const cv::Mat& gray)
	{
		// The engine is asked for its picture only when --picture gives a folder to put it in.
		const ClassOutcome outcome = engine_.Classify(gray, !options_.pictureDir.empty());
		std::string picture;
		if (!outcome.exported.empty())
			picture = WritePicture(Framed(label, frame, "-f"), outcome.exported);
		if (options_.json)
			print(ClassJson(name, frame, outcome, picture));
		else if (outcome.ret == 0 || !options_.quiet)
			print(ClassLine(Framed(name, frame), outcome, picture));
		return outcome.ret == 0;
	}

	std::string WritePicture(const std::string& label, const cv::Mat& picture)
	{
		std::error_code ec;
		// ec is not looked at: when the folder cannot be made, the write below fails and reports
		// it.
		std::filesystem::create_directories(options_.pictureDir, ec);
		const std::string path = (std::filesystem::path(options_.pictureDir) / (label + ".png")).string();
		try {
			// imwrite fails either by returning false or by throwing, and both ways end at the
			// message below.
			if (cv::imwrite(path, picture))
				return path;
		} catch (const cv::Exception&) {
		}
		std::fprintf(stderr, "kxscan: cannot write %s\n", path.c_str());
		tally.failed = true;
		return {};
	}

	// A video frame is named by its index.
	static std::string Framed(const std::string& name, int frame, const char* sep = "#")
	{
		// Single pictures are passed with frame -1 and keep their plain name. Frame 12 of clip.mp4
		// gives clip.mp4#000012.
		if (frame < 0)
			return name;
		char buf[16];
		std::snprintf(buf, sizeof(buf), "%s%06d", sep, frame);
		return name + buf;
	}

	void print(const std::string& line)
	{
		// Clears the progress display first so that it does not mix with the result. fwrite with
		// the size also carries texts that hold NUL bytes, and the flush hands each line to a
		// reader at once.
		progress.clear();
		std::fwrite(line.data(), 1, line.size(), stdout);
		std::fputc('\n', stdout);
		std::fflush(stdout);
	}

	const Options& options_;
	EngineSession& engine_;
	std::unique_ptr<Annotator> annotator_;
};

// With --stream, which stream an input belongs to: its video, its folder, or the pictures named
// one after another; the stream starts again when that changes.
class StreamSteps
{
public:
	explicit StreamSteps(bool on) : on_(on) {}
	// Null without --stream. Otherwise the pointer leads to the one step_ that the next call
	// overwrites, so use it before calling again.
	const StreamStep* next(const Input& in, int frame)
	{
		if (!on_)
			return nullptr;
		// The number of the argument tells folders apart. A video inside a folder is a stream of
		// its own, so the folder's pictures after it start a new stream as well.
		const std::string source = in.kind == InputKind::Video ? in.path
		                           : in.fromFolder           ? "folder " + std::to_string(in.argument)
		                                                     : "pictures";
		// For a.png b.png dir, the reset comes at a.png and at the first picture of dir, not at
		// b.png. The test for frame 0 restarts a video that is named twice in a row, where the
		// source stays the same.
		step_.reset = source != source_ || frame == 0;
		source_ = source;
		return &step_;
	}

private:
	bool on_;
	std::string source_;
	StreamStep step_;
};

void ScanVideo(Scanner& scanner, const Input& in, StreamSteps& steps)
{
	const int total = VideoFrameCount(in.path);
	bool any = false;
	const bool opened = ForEachVideoFrame(in.path, [&](int index, const cv::Mat& gray) {
		scanner.progress.show(index, total, in.path);
		// |= has no short cut, so later frames are still scanned after one has given a text.
		any |= scanner.run(in.path, in.label, index, gray, steps.next(in, index));
	});
	if (!opened)
		scanner.fileError(in.path, "cannot open the video");
	// A video is one input: it produced a text when any of its frames did.
	scanner.tally.missing |= opened && !any;
}

void ScanInput(Scanner& scanner, const Input& in, StreamSteps& steps)
{
	if (in.kind == InputKind::Picture) {
		const cv::Mat gray = ReadGray(in.path);
		if (gray.empty())
			scanner.fileError(in.path, "cannot read the picture");
		else
			scanner.tally.missing |= !scanner.run(in.path, in.label, -1, gray, steps.next(in, -1));
	} else if (in.kind == InputKind::Video) {
		ScanVideo(scanner, in, steps);
	} else if (in.kind == InputKind::EmptyFolder) {
		scanner.fileError(in.path, "no picture or video in this folder");
	} else {
		scanner.fileError(in.path, std::filesystem::exists(in.path) ? "not a picture or video that can be read"
		                                                            : "no such file or folder");
	}
}

// The annotated pictures' folder must take files before the first picture is scanned.
bool AnnotateFolderWritable(const std::string& dir)
{
	std::error_code ec;
	std::filesystem::create_directories(dir, ec);
	// create_directories reports no error for a folder that already exists, so access checks
	// whether it can be written to. The message takes its reason from ec if that is set, else from
	// the errno of access.
	if (!ec && access(dir.c_str(), W_OK) == 0)
		return true;
	std::fprintf(stderr, "kxscan: cannot write into %s: %s\n", dir.c_str(),
	             ec ? ec.message().c_str() : std::strerror(errno));
	return false;
}

void Summary(const Options& options, const Tally& tally, double seconds)
{
	if (options.quiet)
		return;
	if (options.classify)
		std::fprintf(stderr, "classified %d images in %.2f seconds\n", tally.images, seconds);
	else
		std::fprintf(stderr, "scanned %d barcode symbols from %d images in %.2f seconds\n", tally.symbols, tally.images,
		             seconds);
	// The hint names --extended, so it is left out when that way of reading was already in use.
	if (tally.undecoded > 0 && !options.extended && !options.stream)
		std::fprintf(stderr, "kxscan: %d of them had a code region that gave no text; --extended reads more, "
		                     "texts over 1000 bytes too\n",
		             tally.undecoded);
}

int Run(const Options& options)
{
	const auto start = std::chrono::steady_clock::now();
	ShowCodecWarnings(options.verbose);
	// Checked before the engine starts, so a bad folder ends the run before any work is done.
	if (!options.annotateDir.empty() && !AnnotateFolderWritable(options.annotateDir))
		return kUsageOrFileError;
	EngineSession engine(options.verbose);
	if (engine.initResult() != 0) {
		std::fprintf(stderr, "kxscan: the engine did not start: %s\n", engine.initFailure().c_str());
		return kUsageOrFileError;
	}
	// Declared after the engine and so destroyed before it, which the Scanner's reference relies
	// on.
	Scanner scanner(options, engine);
	StreamSteps steps(options.stream);
	const std::vector<Input> inputs = ExpandInputs(options.inputs);
	const bool folders = std::any_of(inputs.begin(), inputs.end(), [](const Input& i) { return i.fromFolder; });
	for (size_t n = 0; n < inputs.size(); ++n) {
		if (folders && !options.quiet)
			scanner.progress.show(static_cast<int>(n), static_cast<int>(inputs.size()), inputs[n].path);
		ScanInput(scanner, inputs[n], steps);
	}
	scanner.progress.clear();
	Summary(options, scanner.tally, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
	// failed is tested first: a run with both an unreadable file and a picture without a code
	// exits with 2, not 1.
	return scanner.tally.failed ? kUsageOrFileError : scanner.tally.missing ? kSomeMissing : kAllDecoded;
}

} // namespace

} // namespace kxscan

int main(int argc, char** argv)
{
	using namespace kxscan;
	const Options options = ParseOptions(argc, argv);
	// Help and the manual page come before the error test, so they are printed even when
	// ParseOptions also found a mistake.
	if (options.help) {
		std::fputs(kUsage, stdout);
		return 0;
	}
	if (options.man) {
		std::fputs(ManPage(kUsage, KX_VERSION).c_str(), stdout);
		return 0;
	}
	if (!options.error.empty()) {
		std::fprintf(stderr, "kxscan: %s\nTry 'kxscan --help' for more information.\n", options.error.c_str());
		return kUsageOrFileError;
	}
	if (options.version) {
		std::printf("kxscan %s\nlibrary: %s\n", KX_VERSION, GetCompileTime());
		if (options.inputs.empty())
			return 0;
	}
	// Must come before Run creates the engine session. The second run gets the same argv, parses
	// it again and goes on from here.
	if (options.verbose)
		RestartWithDebugGate(argv);
	return Run(options);
}
