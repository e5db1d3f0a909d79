// SPDX-License-Identifier: Apache-2.0
#pragma once

// QR codes of a chosen version and level drawn by the library's writer, laid on flat, curved and
// creased surfaces, with where every module landed.

#include <opencv2/core.hpp>

#include <functional>
#include <string>

namespace kxtest {

// The shortest text of letters and digits whose code has the version at the level ('L', 'M',
// 'Q' or 'H').
std::string TextOfVersion(int version, char level);

// The code's modules, rows by columns, 1 for dark.
cv::Mat QrModules(const std::string& text, char level);

// A picture of a code and where it put each module coordinate (0 to the dimension across the
// code, a module's centre at +0.5).
struct CodePicture
{
	cv::Mat image;
	std::function<cv::Point2f(cv::Point2f)> where;
};

// How the code lies: its size in the picture, its turn, and how its surface bends.
struct Surface
{
	double modulePixels = 4;
	double turnDegrees = 0;
	double cylinderDegrees = 0; // the arc the code spans round a cylinder upright in the picture
	double creaseDegrees = 0;   // the right half folded away about the code's middle column
	double blur = 0.6;          // pixels
};

CodePicture Photograph(const cv::Mat& modules, const Surface& surface);

// The modules of the code seen from behind: each row read backwards.
cv::Mat Mirrored(const cv::Mat& modules);

} // namespace kxtest
