// SPDX-License-Identifier: Apache-2.0
#include "tools/kxscan/Scanner.h"

#include "tools/common/Framing.h"
#include "tools/kxscan/Report.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <filesystem>

using namespace kxtools;

namespace kxscan {

namespace {

// A video frame is named by its index.
std::string Framed(const std::string& name, int frame, const char* sep = "#")
{
	// With a frame of 12, "clip" becomes "clip#000012" in messages, or "clip-f000012" with the
	// separator used for picture files. The zeros keep names in frame order when sorted, up to six
	// digits.
	if (frame < 0)
		return name;
	char buf[16];
	std::snprintf(buf, sizeof(buf), "%s%06d", sep, frame);
	return name + buf;
}

} // namespace

// Counts add up and flags only ever turn on, so tallies can be merged in any order with the same
// result.
void Tally::add(const Tally& other)
{
	images += other.images;
	symbols += other.symbols;
	undecoded += other.undecoded;
	missing |= other.missing;
	failed |= other.failed;
}

// The prefixes keep a video and a folder from sharing a name. All pictures named on their own
// share one stream.
std::string StreamSource(const Input& in)
{
	return in.kind == InputKind::Video ? "video " + in.path
	       : in.fromFolder             ? "folder " + std::to_string(in.argument)
	                                   : "pictures";
}

const StreamStep* StreamSteps::next(const Input& in, int frame)
{
	if (!on_)
		return nullptr;
	const std::string now = StreamSource(in);
	// The test for frame 0 is needed when the same video comes twice in a row, as its source does
	// not change. restart() works by emptying the source, which StreamSource never returns, so the
	// next call resets.
	step_.reset = now != source_ || frame == 0;
	source_ = now;
	// The pointer is to this object's one step, which the following call overwrites, so use it
	// before calling next again.
	return &step_;
}

// The options and the engine are held by reference and must outlive the scanner. Without a
// directory the annotator stays null, which scan takes as off.
Scanner::Scanner(const Options& options, EngineSession& engine) : options_(options), engine_(engine)
{
	if (!options.annotateDir.empty())
		annotator_ = std::make_unique<Annotator>(options.annotateDir);
}

void Scanner::scanInput(const Input& in, StreamSteps& steps, const std::function<void(int, int)>& frameDone)
{
	if (in.kind == InputKind::Video) {
		scanVideo(in, steps, frameDone);
		return;
	}
	if (in.kind != InputKind::Picture) {
		inputError(in.path, in.problem);
		return;
	}
	std::string why;
	const cv::Mat gray = ReadGray(in.path, &why);
	if (gray.empty())
		inputError(in.path, "cannot read the picture: " + why);
	else
		tally.missing |= !run(in, -1, gray, steps.next(in, -1));
}

void Scanner::scanVideo(const Input& in, StreamSteps& steps, const std::function<void(int, int)>& frameDone)
{
	// The frames are counted only when someone is there to be told; otherwise the total is not
	// used.
	const int total = frameDone ? VideoFrameCount(in.path) : 0;
	bool any = false;
	std::string why;
	const bool opened = ForEachVideoFrame(
		in.path,
		[&](int index, const cv::Mat& gray) {
			// The |= matters: it runs every frame, where || would stop scanning after the first
			// one that gave a text.
			any |= run(in, index, gray, steps.next(in, index));
			if (frameDone)
				frameDone(index, total);
		},
		&why);
	if (!opened)
		inputError(in.path, "cannot open the video: " + why);
	// A video is one input: it produced a text when any of its frames did.
	tally.missing |= opened && !any;
}

void Scanner::inputError(const std::string& name, const std::string& why, int frame)
{
	output.err += "kxscan: " + Framed(name, frame) + ": " + why + "\n";
	if (options_.json)
		print(ErrorJson(name, why, frame));
	tally.failed = true;
}

bool Scanner::run(const Input& in, int frame, const cv::Mat& picture, const StreamStep* step)
{
	// Everything after this works on the framed picture, so the sizes in the results and messages
	// are the frame's, not the file's.
	const cv::Mat gray = options_.frame.empty() ? picture : PlaceInFrame(picture, options_.frame);
	return options_.classify ? classify(in.path, in.label, frame, gray) : scan(in.path, in.label, frame, gray, step);
}

bool Scanner::scan(const std::string& name, const std::string& label, int frame, const cv::Mat& gray,
                   const StreamStep* step)
{
	if (annotator_)
		annotator_->begin();
	ScanOutcome outcome = engine_.Scan(gray, options_.fixed ? ScanMode::Process : ScanMode::EveryCode, step);
	// A refused frame leaves before the tally, so it counts as a failure and not as a scanned
	// image.
	if (!outcome.refusal.empty()) {
		inputError(name,
		           "the engine refused the frame (" + std::to_string(gray.cols) + "x" + std::to_string(gray.rows)
		               + "): " + outcome.refusal,
		           frame);
		return false;
	}
	++tally.images;
	// Filtering has to come before the counts and the printing: a picture whose only code is of an
	// unwanted symbology then counts as having given no text.
	KeepFormats(outcome, options_.formats);
	const bool produced = outcome.anyText();
	// Three codes count as 3; a text without separate codes counts as 1.
	tally.symbols += outcome.codes.empty() ? (produced ? 1 : 0) : static_cast<int>(outcome.codes.size());
	tally.undecoded += !produced && outcome.found() ? 1 : 0;
	// Raw output wins over JSON when both are set, and quiet affects neither: it only silences the
	// plain lines of inputs without a text.
	if (options_.raw)
		for (const std::string& text : RawTexts(outcome))
			print(text);
	else if (options_.json)
		print(ScanJson(name, frame, gray.cols, gray.rows, outcome));
	else if (produced || !options_.quiet)
		for (const std::string& line : ScanLines(Framed(name, frame), outcome))
			print(line);
	if (annotator_ && !annotator_->write(Framed(label, frame, "-f"), gray, outcome))
		tally.failed = true;
	return produced;
}

bool Scanner::classify(const std::string& name, const std::string& label, int frame, const cv::Mat& gray)
{
	const ClassOutcome outcome = engine_.Classify(gray, !options_.pictureDir.empty());
	if (outcome.ret != 0) {
		inputError(name, "the engine did not classify the picture: " + outcome.error, frame);
		return false;
	}
	++tally.images;
	std::string picture;
	if (!outcome.exported.empty())
		picture = writePicture(Framed(label, frame, "-f"), outcome.exported);
	if (options_.json)
		print(ClassJson(name, frame, outcome, picture));
	else
		print(ClassLine(Framed(name, frame), outcome, picture));
	// True means that a class was given, even "shows no code", so such a picture does not mark the
	// run as missing something.
	return true;
}

std::string Scanner::writePicture(const std::string& label, const cv::Mat& picture)
{
	std::error_code ec;
	// The error code is not looked at, because a folder that could not be made shows up as a
	// failed write below.
	std::filesystem::create_directories(options_.pictureDir, ec);
	const std::string path = (std::filesystem::path(options_.pictureDir) / (label + ".png")).string();
	// OpenCV can report a failed write by returning false or by throwing. Both end at the same
	// message, and the empty path tells the caller that there is no file.
	try {
		if (cv::imwrite(path, picture))
			return path;
	} catch (const cv::Exception&) {
	}
	output.err += "kxscan: cannot write " + path + "\n";
	tally.failed = true;
	return {};
}

void Scanner::print(const std::string& line)
{
	output.out += line;
	output.out += '\n';
}

} // namespace kxscan
