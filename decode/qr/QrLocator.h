// SPDX-License-Identifier: Apache-2.0
#pragma once

// Where a QR code lies in a gray image, found by our own locator: its four corners, its version
// and whether it is mirrored.

#include <opencv2/core.hpp>

namespace kx::qr {

struct QrLocation
{
	// The code's outer corners in image pixels: top-left, top-right, bottom-right, bottom-left of
	// the code read the right way round. A mirrored code's run the other way round the image, so
	// that warping them onto an upright square shows the code unmirrored.
	cv::Point2f corners[4];
	int version = 0;
	bool mirrored = false;
};

// The likeliest QR code of an 8-bit gray image; false when none is found.
bool LocateQr(const cv::Mat& gray, QrLocation& out);

} // namespace kx::qr
