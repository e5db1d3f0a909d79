// SPDX-License-Identifier: Apache-2.0
#include "detection/CodeDetectPostprocesCalculator.h"

#include "detection/QrcodeRectify.h"
#include "foundation/Log.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

// The box widened by a quarter on the left and top to 1.5 times its size, cut at the frame. Not the
// decoding crop of the detector's output: that one is taken from the network-input values and
// has even sides, this one from the frame box, as warping has always cut it.
cv::Rect_<int> EnlargedCrop(const cv::Rect_<int>& box, int cols, int rows)
{
	const int cx = static_cast<int>(std::max(box.x - 0.25f * box.width, 0.0f));
	const int cy = static_cast<int>(std::max(box.y - 0.25f * box.height, 0.0f));
	float cw = 1.5f * box.width;
	if (cx + cw > cols)
		cw = float(cols - cx);
	float ch = 1.5f * box.height;
	if (cy + ch > rows)
		ch = float(rows - cy);
	return cv::Rect_<int>(cx, cy, static_cast<int>(cw), static_cast<int>(ch)) & cv::Rect_<int>(0, 0, cols, rows);
}

// A crop whose box is longer than half the frame height is shrunk so that the box side
// becomes half the frame height; returns the scale, 0 when the crop would vanish.
float ShrinkIfLarge(cv::Mat& crop, int longer, int rows)
{
	if (longer <= rows / 2)
		return 1.0f;
	KX_LOGI("tmp Width is %d, tmp Height is %d", crop.cols, crop.rows);
	KX_LOGI("QRCode too big ,need to resize");
	const float scale = float(rows / 2) / float(longer);
	KX_LOGI("tempRatio is %f", scale);
	const int resizeWidth = static_cast<int>(scale * crop.cols);
	const int resizeHeight = static_cast<int>(scale * crop.rows);
	KX_LOGI("resizeWidth is %d, resizeHeight is %d", resizeWidth, resizeHeight);
	if (resizeWidth < 1 || resizeHeight < 1)
		return 0.0f;
	cv::Mat resized;
	cv::resize(crop, resized, cv::Size(resizeWidth, resizeHeight), 0, 0, cv::INTER_LINEAR);
	crop = resized;
	return scale;
}

// Moves the record from the (possibly shrunk) crop into frame pixels.
void ToFrame(QRInformation& info, const cv::Point_<int>& origin, float scale)
{
	info.side = static_cast<int>(info.side / scale);
	const float inv = 1.0f / scale;
	for (cv::Point2f& p : info.corners)
		p = cv::Point2f(float(origin.x), float(origin.y)) + p * inv;
}

} // namespace

int CodeDetectPostprocesCalculator::warpQRProcess(cv::Mat& frame, const std::vector<cv::Rect_<int>>& boxes,
                                                  WarpInfo& warp, std::vector<QRInformation>& infos,
                                                  std::vector<ImageResult>& regions)
{
	KX_LOGI("enter warpQRProcess");
	const size_t count = std::min(boxes.size(), regions.size());
	for (size_t i = 0; i < count; ++i) {
		const cv::Rect_<int>& box = boxes[i];
		if (box.width <= 0 || box.height <= 0 || (box & cv::Rect_<int>(0, 0, frame.cols, frame.rows)).empty())
			continue;
		const int longer = std::max(box.width, box.height);
		if (float(longer) / float(std::min(box.width, box.height)) <= kWarpRatioThreshold)
			continue;
		if (regions[i].codeType != kx::kCodeTypeQr)
			continue;
		KX_LOGI("process enlarge");
		const cv::Rect_<int> cropRect = EnlargedCrop(box, frame.cols, frame.rows);
		if (cropRect.empty())
			continue;
		cv::Mat crop = frame(cropRect);
		const float scale = ShrinkIfLarge(crop, longer, frame.rows);
		if (scale <= 0.0f)
			continue;

		QRInformation info;
		cv::Mat warped = rectifyQrcodeImg(crop, info);
		if (warped.empty())
			continue;
		KX_LOGI("!warpImg.empty()");
		ToFrame(info, cropRect.tl(), scale);
		regions[i].qrInfo = info;
		regions[i].image = warped;
		regions[i].scaleX = scale;
		regions[i].scaleY = scale;
		warp.hasWarp = true;
		infos.push_back(info);
	}
	return 0;
}
