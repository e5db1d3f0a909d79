// SPDX-License-Identifier: Apache-2.0
#include "tools/common/Inputs.h"

#include "client/StdoutDiverted.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace kxtools {

namespace {

bool g_codecWarnings = true;

// Standard error kept from the codecs while they run, unless their warnings are wanted.
std::unique_ptr<StdoutDiverted> CodecsQuiet()
{
	return g_codecWarnings ? nullptr : std::make_unique<StdoutDiverted>(StdoutDiverted::ToNowhere, STDERR_FILENO);
}

std::string LowerExtension(const fs::path& path)
{
	std::string ext = path.extension().string();
	std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
	return ext;
}

bool IsPicturePath(const fs::path& path)
{
	static const std::set<std::string> exts{".png", ".jpg", ".jpeg", ".webp", ".bmp", ".tif", ".tiff", ".pgm", ".ppm", ".pbm"};
	return exts.count(LowerExtension(path)) != 0;
}

// Output names must not collide: a folder's files are named by their path inside it.
std::string LabelFor(const fs::path& path, const fs::path& base, std::set<std::string>& used)
{
	std::string label = path == "-"  ? std::string("stdin")
	                    : base.empty() ? path.stem().string()
	                                   : path.lexically_relative(base).replace_extension().string();
	std::replace(label.begin(), label.end(), '/', '_');
	if (label.empty())
		label = "input";
	std::string unique = label;
	for (int n = 2; !used.insert(unique).second; ++n)
		unique = label + "-" + std::to_string(n);
	return unique;
}

InputKind KindOf(const fs::path& path)
{
	std::error_code ec;
	if (path == "-")
		return InputKind::Picture;
	if (!fs::is_regular_file(path, ec))
		return InputKind::Unreadable;
	const auto quiet = CodecsQuiet();
	if (IsPicturePath(path) || cv::haveImageReader(path.string()))
		return InputKind::Picture;
	if (IsVideoPath(path.string()))
		return InputKind::Video;
	return InputKind::Unreadable;
}

// Only inputs that are read write output files, so only they take a name: a text file beside a
// picture of the same stem must not push the picture's name to "-2".
Input Make(const fs::path& path, const fs::path& base, std::set<std::string>& used, bool fromFolder, size_t argument)
{
	const InputKind kind = KindOf(path);
	return {path.string(), kind == InputKind::Unreadable ? std::string() : LabelFor(path, base, used), kind, fromFolder,
	        argument};
}

void AddFolder(const fs::path& dir, size_t argument, std::vector<Input>& out, std::set<std::string>& used)
{
	std::vector<fs::path> files;
	std::error_code ec;
	for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
	     it.increment(ec))
		if (it->is_regular_file(ec) && (IsPicturePath(it->path()) || IsVideoPath(it->path().string())))
			files.push_back(it->path());
	std::sort(files.begin(), files.end());
	for (const fs::path& f : files)
		out.push_back(Make(f, dir, used, true, argument));
	if (files.empty())
		out.push_back({dir.string(), std::string(), InputKind::EmptyFolder, true, argument});
}

cv::Mat ReadStandardInput()
{
	std::cin >> std::noskipws;
	const std::vector<uchar> bytes{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
	return bytes.empty() ? cv::Mat() : cv::imdecode(bytes, cv::IMREAD_GRAYSCALE);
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
	std::set<std::string> used;
	for (size_t n = 0; n < args.size(); ++n) {
		std::error_code ec;
		if (args[n] != "-" && fs::is_directory(args[n], ec))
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
	cv::Mat gray = image;
	if (gray.channels() == 3)
		cv::cvtColor(gray, gray, cv::COLOR_BGR2GRAY);
	else if (gray.channels() == 4)
		cv::cvtColor(gray, gray, cv::COLOR_BGRA2GRAY);
	if (gray.depth() == CV_16U)
		gray.convertTo(gray, CV_8U, 1.0 / 257.0);
	else if (gray.depth() != CV_8U)
		gray.convertTo(gray, CV_8U);
	return gray.isContinuous() ? gray : gray.clone();
}

cv::Mat ReadGray(const std::string& path)
{
	const auto quiet = CodecsQuiet();
	try {
		return ToGray8(path == "-" ? ReadStandardInput() : cv::imread(path, cv::IMREAD_GRAYSCALE));
	} catch (const cv::Exception&) {
		return {};
	}
}

namespace {

bool NextFrame(cv::VideoCapture& video, cv::Mat& image)
{
	const auto quiet = CodecsQuiet();
	return video.read(image) && !image.empty();
}

} // namespace

bool ForEachVideoFrame(const std::string& path, const std::function<void(int, const cv::Mat&)>& frame)
{
	auto quiet = CodecsQuiet();
	cv::VideoCapture video(path);
	quiet.reset();
	if (!video.isOpened())
		return false;
	cv::Mat image;
	for (int index = 0; NextFrame(video, image); ++index)
		frame(index, ToGray8(image));
	return true;
}

int VideoFrameCount(const std::string& path)
{
	const auto quiet = CodecsQuiet();
	cv::VideoCapture video(path);
	return video.isOpened() ? std::max(0, static_cast<int>(video.get(cv::CAP_PROP_FRAME_COUNT))) : 0;
}

void ShowCodecWarnings(bool shown)
{
	g_codecWarnings = shown;
	if (!shown)
		cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
}

} // namespace kxtools
