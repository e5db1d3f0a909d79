// SPDX-License-Identifier: Apache-2.0
#include "tools/common/Framing.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>

namespace kxtools {

// Fits a gray picture into a fixed-size frame and reads that size from text. PlaceInFrame draws
// where FramedArea says, so the two agree on position. Sizes are truncated, then clamped to at
// least 1 pixel: 800x600 in a 400x400 frame scales by 0.5 to 400x300 at (0, 50), and 4000x1
// becomes 400x1, not 400x0.
cv::Rect FramedArea(cv::Size picture, cv::Size frame)
{
	cv::Size fit = picture;
	if (picture.width > frame.width || picture.height > frame.height) {
		const double s = std::min(static_cast<double>(frame.width) / picture.width,
		                          static_cast<double>(frame.height) / picture.height);
		fit = cv::Size(std::clamp(static_cast<int>(picture.width * s), 1, frame.width),
		               std::clamp(static_cast<int>(picture.height * s), 1, frame.height));
	}
	return {(frame.width - fit.width) / 2, (frame.height - fit.height) / 2, fit.width, fit.height};
}

cv::Mat PlaceInFrame(const cv::Mat& gray, cv::Size frame)
{
	const cv::Rect area = FramedArea(gray.size(), frame);
	cv::Mat picture = gray;
	if (area.size() != gray.size())
		cv::resize(picture, picture, area.size(), 0, 0, cv::INTER_AREA);
	cv::Mat out(frame, CV_8UC1, cv::Scalar(kFrameBackground));
	// The view already has the picture's size and, for 8-bit single-channel input, its type, so
	// copyTo writes into the frame and does not allocate a new buffer.
	picture.copyTo(out(area));
	return out;
}

bool ParseFrameSize(const char* text, cv::Size& size)
{
	int w = 0, h = 0;
	char end = 0;
	// The extra %c catches trailing text: "640x480" converts two items, "640x480p" three and is
	// refused. On failure size keeps its old value.
	if (std::sscanf(text, "%dx%d%c", &w, &h, &end) != 2 || w <= 0 || h <= 0 || w > 16384 || h > 16384)
		return false;
	size = cv::Size(w, h);
	return true;
}

} // namespace kxtools
