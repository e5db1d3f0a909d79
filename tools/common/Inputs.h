// SPDX-License-Identifier: Apache-2.0
#pragma once

// The pictures and videos a tool was asked to read: files as given, folders walked recursively.

#include <opencv2/core.hpp>

#include <functional>
#include <string>
#include <vector>

namespace kxtools {

enum class InputKind
{
	Picture,
	Video,
	Unreadable,
	EmptyFolder
};

struct Input
{
	std::string path;  // "-" for standard input
	std::string label; // a name unique within the run, for output files; empty when Unreadable
	InputKind kind = InputKind::Unreadable;
	bool fromFolder = false;
	size_t argument = 0; // the index of the argument it came from
	std::string problem; // why an Unreadable or EmptyFolder input cannot be read
};

// Expands the arguments; a folder yields its pictures and videos in sorted order, or one
// EmptyFolder input when it holds none. A file that is neither, a missing path, and a folder
// (or subfolder) that cannot be opened are kept as Unreadable, with the reason, so that they can
// be reported by name. "-" is a picture read from standard input.
std::vector<Input> ExpandInputs(const std::vector<std::string>& args);

bool IsVideoPath(const std::string& path);

// Reads a picture as 8-bit gray ("-": standard input, once); empty when it cannot be read, and
// then why, when asked, in a few words ("Permission denied", "its data is damaged or cut short").
cv::Mat ReadGray(const std::string& path, std::string* why = nullptr);

// Decodes a picture file's bytes (png, jpg, ...) as ReadGray reads the file; empty when they are
// none the image library reads.
cv::Mat DecodeGray(const std::vector<uchar>& bytes);

// Whether the image and video libraries' own warnings (OpenCV, libpng, GStreamer) reach standard
// error while pictures and videos are read; they do unless this is called with false.
void ShowCodecWarnings(bool shown);

// Calls frame(index, gray) for every frame of a video, in order; false when it cannot be opened,
// and then why, when asked.
bool ForEachVideoFrame(const std::string& path, const std::function<void(int, const cv::Mat&)>& frame,
                       std::string* why = nullptr);
// The number of frames a video declares (0 when unknown).
int VideoFrameCount(const std::string& path);

// Converts whatever a decoder produced (colour, alpha, 16 bits) to contiguous 8-bit gray.
cv::Mat ToGray8(const cv::Mat& image);

} // namespace kxtools
