// SPDX-License-Identifier: Apache-2.0
#include "foundation/PictureExport.h"

#include "foundation/Base64.h"

#include <algorithm>

// Shrinks a picture size to a limit and turns gray pixels into Base64 text, with no state kept
// between calls.
cv::Size SizeWithinLimit(int cols, int rows, int limit)
{
	const int longer = std::max(cols, rows);
	if (longer <= limit)
		return {cols, rows};
	const float s = static_cast<float>(limit) / static_cast<float>(longer);
	return {static_cast<int>(s * static_cast<float>(cols)), static_cast<int>(s * static_cast<float>(rows))};
}

std::string GrayPictureText(const cv::Mat& gray)
{
	// Encode reads one unbroken block, so a picture with gaps between its rows is first cloned
	// into a gapless one.
	const cv::Mat pixels = gray.isContinuous() ? gray : gray.clone();
	return CBase64().Encode(pixels.data, static_cast<int32_t>(pixels.total()));
}
