// SPDX-License-Identifier: Apache-2.0
#include "tools/common/Inputs.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace kxtools {

namespace {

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
	std::string label = base.empty() ? path.stem().string() : path.lexically_relative(base).replace_extension().string();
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
	if (!fs::is_regular_file(path, ec))
		return InputKind::Unreadable;
	if (IsPicturePath(path) || cv::haveImageReader(path.string()))
		return InputKind::Picture;
	if (IsVideoPath(path.string()))
		return InputKind::Video;
	return InputKind::Unreadable;
}

// Only inputs that are read write output files, so only they take a name: a text file beside a
// picture of the same stem must not push the picture's name to "-2".
Input Make(const fs::path& path, const fs::path& base, std::set<std::string>& used, bool fromFolder)
{
	const InputKind kind = KindOf(path);
	return {path.string(), kind == InputKind::Unreadable ? std::string() : LabelFor(path, base, used), kind, fromFolder};
}

void AddFolder(const fs::path& dir, std::vector<Input>& out, std::set<std::string>& used)
{
	std::vector<fs::path> files;
	std::error_code ec;
	for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
	     it.increment(ec))
		if (it->is_regular_file(ec) && (IsPicturePath(it->path()) || IsVideoPath(it->path().string())))
			files.push_back(it->path());
	std::sort(files.begin(), files.end());
	for (const fs::path& f : files)
		out.push_back(Make(f, dir, used, true));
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
	for (const std::string& arg : args) {
		std::error_code ec;
		if (fs::is_directory(arg, ec))
			AddFolder(arg, out, used);
		else
			out.push_back(Make(arg, {}, used, false));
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
	try {
		return ToGray8(cv::imread(path, cv::IMREAD_GRAYSCALE));
	} catch (const cv::Exception&) {
		return {};
	}
}

bool ForEachVideoFrame(const std::string& path, const std::function<void(int, const cv::Mat&)>& frame)
{
	cv::VideoCapture video(path);
	if (!video.isOpened())
		return false;
	cv::Mat image;
	for (int index = 0; video.read(image) && !image.empty(); ++index)
		frame(index, ToGray8(image));
	return true;
}

int VideoFrameCount(const std::string& path)
{
	cv::VideoCapture video(path);
	return video.isOpened() ? std::max(0, static_cast<int>(video.get(cv::CAP_PROP_FRAME_COUNT))) : 0;
}

} // namespace kxtools
