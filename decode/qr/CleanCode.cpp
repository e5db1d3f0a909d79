// SPDX-License-Identifier: Apache-2.0
#include "decode/qr/CleanCode.h"

#include "decode/qr/QrLayout.h"
#include "decode/qr/QrVersion.h"

#include <opencv2/imgproc.hpp>

namespace kx::qr {

namespace {

// Redraws sampled modules as a picture: the fixed patterns, format and version bits are written
// over a copy, which then masks black onto a white canvas and is enlarged.
constexpr int kQuietModules = 4;

} // namespace

cv::Mat CleanCode(const cv::Mat& modules, int version, int modulePixels)
{
	const int d = Dimension(version);
	if (modules.rows != d || modules.cols != d || modules.type() != CV_8U || modulePixels < 1)
		return {};
	cv::Mat code = modules.clone();
	DrawFixedPatterns(code, version);
	const Format format = FormatOfModules(code);
	// Without a valid format nothing is written over the format modules.
	if (format.valid())
		for (int copy : {0, 1})
			WriteBits(code, FormatModules(d, copy), FormatBits(format.data));
	if (version >= kFirstVersionWithInfo)
		for (int copy : {0, 1})
			WriteBits(code, VersionModules(d, copy), VersionBits(version));
	cv::Mat picture(d + 2 * kQuietModules, d + 2 * kQuietModules, CV_8U, cv::Scalar(255));
	// The copy is the mask: its nonzero modules turn black. At 21 modules and 3 pixels each, the
	// picture is 29 * 3 = 87 pixels wide.
	picture(cv::Rect(kQuietModules, kQuietModules, d, d)).setTo(0, code);
	cv::resize(picture, picture, cv::Size(), modulePixels, modulePixels, cv::INTER_NEAREST);
	return picture;
}

} // namespace kx::qr
