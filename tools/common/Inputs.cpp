// SPDX-License-Identifier: Apache-2.0
#include "tools/common/Inputs.h"

#include "client/StdoutDiverted.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <set>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kxtools {

namespace {

// Turns command-line arguments into a flat list of labelled inputs, and turns pictures and video
// frames into contiguous 8-bit gray. ExpandInputs classifies each argument, walking folders, and
// records a reason for what cannot be used. ReadGray and ForEachVideoFrame later open the paths,
// so an input listed as a picture can still fail to decode. Both pass their images through
// ToGray8. This flag is shared by the codec calls: CodecsQuiet looks at it each time, so
// ShowCodecWarnings has to be called before the reading it should affect.
bool g_codecWarnings = true;

// Standard error kept from the codecs while they run, unless their warnings are wanted.
std::unique_ptr<StdoutDiverted> CodecsQuiet()
{
	// The diversion lasts as long as the returned object, so callers hold it in a local; null
	// means nothing is diverted.
	return g_codecWarnings ? nullptr : std::make_unique<StdoutDiverted>(StdoutDiverted::ToNowhere, STDERR_FILENO);
}

std::string LowerExtension(const fs::path& path)
{
	std::string ext = path.extension().string();
	// The lambda takes unsigned char because tolower is undefined for negative values, which a
	// plain char above 0x7F can be.
	std::transform(ext.begin(), ext.end(), ext.begin(),
	               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
	return ext;
}

bool IsPicturePath(const fs::path& path)
{
	static const std::set<std::string> exts{".png", ".jpg",  ".jpeg", ".webp", ".bmp",
	                                        ".tif", ".tiff", ".pgm",  ".ppm",  ".pbm"};
	return exts.count(LowerExtension(path)) != 0;
}

// Output names must not collide: a folder's files are named by their path inside it.
std::string LabelFor(const fs::path& path, const fs::path& base, std::set<std::string>& used)
{
	// Files named directly use their stem alone, those from a folder their relative path:
	// pics/sub/x.png under pics becomes "sub/x", then "sub_x" below, so the label holds no
	// directory separator.
	std::string label = path == "-"    ? std::string("stdin")
	                    : base.empty() ? path.stem().string()
	                                   : path.lexically_relative(base).replace_extension().string();
	std::replace(label.begin(), label.end(), '/', '_');
	if (label.empty())
		label = "input";
	std::string unique = label;
	// The suffix is always added to the original label, so three files called a.png from different
	// places give "a", "a-2" and "a-3". The insert both tests the name and reserves it.
	for (int n = 2; !used.insert(unique).second; ++n)
		unique = label + "-" + std::to_string(n);
	return unique;
}

// Why a file cannot be opened for reading ("Permission denied"), or empty when it can.
std::string OpenProblem(const fs::path& path)
{
	const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return std::strerror(errno);
	close(fd);
	return {};
}

// Expects problem to be empty on entry, since any text in it after the checks means Unreadable. On
// success it stays empty.
InputKind KindOf(const fs::path& path, std::string& problem)
{
	if (path == "-")
		return InputKind::Picture;
	std::error_code ec;
	const fs::file_status status = fs::status(path, ec);
	// A missing path also sets ec, so it is tested first to get the plainer message. Only regular
	// files are opened as a trial.
	if (status.type() == fs::file_type::not_found)
		problem = "no such file or folder";
	else if (ec)
		problem = "cannot read it: " + ec.message();
	else if (fs::is_regular_file(status) && !(problem = OpenProblem(path)).empty())
		problem = "cannot read it: " + problem;
	if (!problem.empty())
		return InputKind::Unreadable;
	if (fs::is_regular_file(status)) {
		const auto quiet = CodecsQuiet();
		// The extension decides first and the file's contents second, so a damaged .png still
		// counts as a picture and ReadGray reports the damage, while a picture with an unusual
		// extension is recognised by its signature.
		if (IsPicturePath(path) || cv::haveImageReader(path.string()))
			return InputKind::Picture;
		if (IsVideoPath(path.string()))
			return InputKind::Video;
	}
	problem = "not a picture or video that can be read";
	return InputKind::Unreadable;
}

// Only inputs that are read write output files, so only they take a name: a text file beside a
// picture of the same stem must not push the picture's name to "-2".
Input Make(const fs::path& path, const fs::path& base, std::set<std::string>& used, bool fromFolder, size_t argument)
{
	Input in{path.string(), {}, InputKind::Unreadable, fromFolder, argument, {}};
	in.kind = KindOf(path, in.problem);
	if (in.kind != InputKind::Unreadable)
		in.label = LabelFor(path, base, used);
	return in;
}

// A picture or video a folder holds, or (with a problem) a subfolder that could not be opened.
struct Found
{
	fs::path path;
	std::string problem;
	bool operator<(const Found& other) const { return path < other.path; }
};

// Symbolic links to folders are not followed: a link back up would never end.
void Walk(const fs::path& dir, std::vector<Found>& found)
{
	std::error_code ec;
	fs::directory_iterator it(dir, ec), end;
	for (; !ec && it != end; it.increment(ec)) {
		std::error_code ignored;
		// is_directory follows links, hence the separate is_symlink test. A link to a regular file
		// still passes the next branch. An entry whose type cannot be queried answers false to
		// both and is skipped.
		if (it->is_directory(ignored) && !it->is_symlink(ignored))
			Walk(it->path(), found);
		else if (it->is_regular_file(ignored) && (IsPicturePath(it->path()) || IsVideoPath(it->path().string())))
			found.push_back({it->path(), {}});
	}
	// Each level of the recursion has its own ec, so an unreadable subfolder adds one entry and
	// its parent carries on. If listing fails midway, the files found before that are kept.
	if (ec)
		found.push_back({dir, "cannot open the folder: " + ec.message()});
}

void AddFolder(const fs::path& dir, size_t argument, std::vector<Input>& out, std::set<std::string>& used)
{
	std::vector<Found> found;
	Walk(dir, found);
	std::sort(found.begin(), found.end());
	for (const Found& f : found)
		out.push_back(f.problem.empty() ? Make(f.path, dir, used, true, argument)
		                                : Input{f.path.string(), {}, InputKind::Unreadable, true, argument, f.problem});
	// A folder that could not be opened has left its own entry in found, so it is reported as
	// Unreadable and not as empty too.
	if (found.empty())
		out.push_back({dir.string(), {}, InputKind::EmptyFolder, true, argument, "no picture or video in this folder"});
}

std::vector<uchar> ReadStandardInput()
{
	// istreambuf_iterator reads the raw buffer, so whitespace bytes are kept. It consumes the
	// stream to its end, which is why "-" can be read just once.
	std::cin >> std::noskipws;
	return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
}

// Why a picture that gave no image could not be read.
std::string PictureProblem(const std::string& path, bool noBytes)
{
	if (path == "-")
		return noBytes ? "standard input is empty" : "not a picture the image library reads";
	const std::string denied = OpenProblem(path);
	if (!denied.empty())
		return denied;
	return cv::haveImageReader(path) ? "its data is damaged or cut short" : "not a picture the image library reads";
}

} // namespace

bool IsVideoPath(const std::string& path)
{
	static const std::set<std::string> exts{".mp4", ".avi", ".mkv", ".mov", ".webm", ".m4v", ".mpg", ".mpeg"};
	return exts.count(LowerExtension(path)) != 0;
}

std::vector<Input> ExpandInputs(const std::vector<std::string>& args)
{
	std::vector<Input> out;
	// One set for all arguments, so equal file names in two folders still get different labels.
	std::set<std::string> used;
	for (size_t n = 0; n < args.size(); ++n) {
		std::error_code ec;
		if (args[n] != "-" && fs::is_directory(fs::status(args[n], ec)))
			AddFolder(args[n], n, out, used);
		else
			out.push_back(Make(args[n], {}, used, false, n));
	}
	return out;
}

cv::Mat ToGray8(const cv::Mat& image)
{
	if (image.empty())
		return {};
	// This shares the caller's pixels. The conversions below change the type and so allocate a new
	// buffer, leaving the caller's image alone, but an image that is already contiguous 8-bit gray
	// is returned still sharing its data.
	cv::Mat gray = image;
	if (gray.channels() == 3)
		cv::cvtColor(gray, gray, cv::COLOR_BGR2GRAY);
	else if (gray.channels() == 4)
		cv::cvtColor(gray, gray, cv::COLOR_BGRA2GRAY);
	// 65535 / 257 = 255, so the full 16-bit range maps onto the 8-bit one. Other depths are
	// converted without scaling and saturate at 0 and 255.
	if (gray.depth() == CV_16U)
		gray.convertTo(gray, CV_8U, 1.0 / 257.0);
	else if (gray.depth() != CV_8U)
		gray.convertTo(gray, CV_8U);
	// A view into a larger image has gaps between its rows; clone packs them.
	return gray.isContinuous() ? gray : gray.clone();
}

cv::Mat DecodeGray(const std::vector<uchar>& bytes)
{
	if (bytes.empty())
		return {};
	const auto quiet = CodecsQuiet();
	// A decoder exception becomes an empty image, so callers have one failure to test for.
	try {
		return ToGray8(cv::imdecode(bytes, cv::IMREAD_GRAYSCALE));
	} catch (const cv::Exception&) {
		return {};
	}
}

cv::Mat ReadGray(const std::string& path, std::string* why)
{
	cv::Mat gray;
	bool noBytes = false;
	if (path == "-") {
		const std::vector<uchar> bytes = ReadStandardInput();
		noBytes = bytes.empty();
		gray = DecodeGray(bytes);
	} else {
		const auto quiet = CodecsQuiet();
		try {
			gray = ToGray8(cv::imread(path, cv::IMREAD_GRAYSCALE));
		} catch (const cv::Exception&) {
			gray.release();
		}
	}
	// why is written on failure only; after a success it keeps whatever it held.
	if (gray.empty() && why)
		*why = PictureProblem(path, noBytes);
	return gray;
}

namespace {

// Diverts standard error for the one read, so messages the frame callback prints between reads
// still appear.
bool NextFrame(cv::VideoCapture& video, cv::Mat& image)
{
	const auto quiet = CodecsQuiet();
	return video.read(image) && !image.empty();
}

} // namespace

bool ForEachVideoFrame(const std::string& path, const std::function<void(int, const cv::Mat&)>& frame, std::string* why)
{
	// Ended by reset() straight after opening, before any callback can run.
	auto quiet = CodecsQuiet();
	cv::VideoCapture video(path);
	quiet.reset();
	if (!video.isOpened()) {
		if (why)
			*why = OpenProblem(path).empty() ? "not a video the video library reads" : OpenProblem(path);
		return false;
	}
	cv::Mat image;
	// Stops at the first frame that cannot be read, and a video that breaks off midway still
	// returns true. A frame that is already gray may share image's buffer, which the next read can
	// overwrite, so a callback that keeps frames should clone them.
	for (int index = 0; NextFrame(video, image); ++index)
		frame(index, ToGray8(image));
	return true;
}

int VideoFrameCount(const std::string& path)
{
	const auto quiet = CodecsQuiet();
	cv::VideoCapture video(path);
	// The count comes from the container's metadata, not from decoding, so it may differ from the
	// number of frames delivered. Negative values become 0.
	return video.isOpened() ? std::max(0, static_cast<int>(video.get(cv::CAP_PROP_FRAME_COUNT))) : 0;
}

void ShowCodecWarnings(bool shown)
{
	// OpenCV's own logger is silenced through its level; the flag covers what the codecs write to
	// standard error directly.
	g_codecWarnings = shown;
	if (!shown)
		cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
}

} // namespace kxtools
