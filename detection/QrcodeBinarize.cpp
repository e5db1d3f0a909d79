// SPDX-License-Identifier: Apache-2.0
#include "detection/QrcodeRectify.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

cv::Mat dilateAndErode(const cv::Mat& image, int dilateSize, int dilateTimes, int erodeSize, int erodeTimes)
{
	if (image.empty())
		return {};
	cv::Mat dilateKernel =
		cv::getStructuringElement(cv::MORPH_RECT, cv::Size(std::max(dilateSize, 1), std::max(dilateSize, 1)));
	cv::Mat erodeKernel =
		cv::getStructuringElement(cv::MORPH_RECT, cv::Size(std::max(erodeSize, 1), std::max(erodeSize, 1)));
	cv::Mat dilated, eroded;
	cv::dilate(image, dilated, dilateKernel, cv::Point(-1, -1), dilateTimes, cv::BORDER_CONSTANT,
	           cv::morphologyDefaultBorderValue());
	cv::erode(dilated, eroded, erodeKernel, cv::Point(-1, -1), erodeTimes, cv::BORDER_CONSTANT,
	          cv::morphologyDefaultBorderValue());
	return eroded;
}

cv::Mat binarizeImageByOTSU(const cv::Mat& src, cv::Mat& dst, int dilateSize, int dilateTimes, int erodeSize,
                            int erodeTimes, bool morphology)
{
	if (src.empty() || src.type() != CV_8UC1) {
		dst.release();
		return {};
	}
	cv::threshold(src, dst, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
	if (!morphology)
		return dst;
	return dilateAndErode(dst, dilateSize, dilateTimes, erodeSize, erodeTimes);
}

std::vector<cv::Point_<int>> detectQrcodePosByBlackRegion(const cv::Mat& thresholded)
{
	const int cols = thresholded.cols;
	const int rows = thresholded.rows;
	// These start values lose to the first dark pixel found, and maxX still at -1 afterwards means
	// there was none.
	int minX = cols, minY = rows, maxX = -1, maxY = -1;
	if (!thresholded.empty() && thresholded.type() == CV_8UC1) {
		for (int y = 0; y < rows; ++y) {
			const uchar* row = thresholded.ptr<uchar>(y);
			for (int x = 0; x < cols; ++x) {
				if (row[x] != 0)
					continue;
				minX = std::min(minX, x);
				maxX = std::max(maxX, x);
				minY = std::min(minY, y);
				maxY = std::max(maxY, y);
			}
		}
	}
	if (maxX < 0)
		return {{0, 0}, {cols - 1, rows - 1}};
	// In 100 columns, dark pixels from 20 to 79 widen to 15 and 79 + 21 / 4 = 84; the result
	// cannot leave the image.
	return {{minX - minX / 4, minY - minY / 4}, {maxX + (cols - maxX) / 4, maxY + (rows - maxY) / 4}};
}
