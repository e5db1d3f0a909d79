// SPDX-License-Identifier: Apache-2.0
#pragma once

// What an entry point prepares for one frame and the stages fill in: RunQRCode's arguments as one
// record, made once per frame and handed down the scan.

#include "foundation/records.h"

#include <opencv2/core.hpp>

#include <vector>

namespace kx {

struct FrameJob
{
	cv::Mat image;               // the gray frame, the engine's own copy
	std::vector<cv::Rect> boxes; // detection's boxes in the frame
	QRRatioInfo ratio{0.1f, 0.35f, 0.15f};
	ZoomInfoResult zoom;
	WarpInfo warp{true, false};
	std::vector<QRInformation> infos;     // one per box, for rectification
	CodeInfoResult* codeResult = nullptr; // the caller's record
	CodePointLocationInfo location;       // becomes the caller's location record at the end
};

} // namespace kx
