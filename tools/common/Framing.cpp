// SPDX-License-Identifier: Apache-2.0
#include "tools/common/Framing.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>

namespace kxtools {

cv::Mat PlaceInFrame(const cv::Mat& gray, cv::Size frame)
{
	cv::Mat picture = gray;
	if (picture.cols > frame.width || picture.rows > frame.height) {
		const double s = std::min(static_cast<double>(frame.width) / picture.cols, static_cast<double>(frame.height) / picture.rows);
		const cv::Size fit(std::clamp(static_cast<int>(picture.cols * s), 1, frame.width),
		                   std::clamp(static_cast<int>(picture.rows * s), 1, frame.height));
		cv::resize(picture, picture, fit, 0, 0, cv::INTER_AREA);
	}
	cv::Mat out(frame, CV_8UC1, cv::Scalar(kFrameBackground));
	picture.copyTo(out(cv::Rect((frame.width - picture.cols) / 2, (frame.height - picture.rows) / 2, picture.cols, picture.rows)));
	return out;
}

bool ParseFrameSize(const char* text, cv::Size& size)
{
	int w = 0, h = 0;
	char end = 0;
	if (std::sscanf(text, "%dx%d%c", &w, &h, &end) != 2 || w <= 0 || h <= 0 || w > 16384 || h > 16384)
		return false;
	size = cv::Size(w, h);
	return true;
}

} // namespace kxtools
