#pragma once

#include "engine/records.h"

#include <opencv2/core.hpp>

#include <vector>

// The detection step of the scanning pipeline: detector input, output decoding, the optional
// Base64 picture of the first region and the zoom recommendation.
class CodeDetectGraph
{
public:
	int QRCodeDetect(cv::Mat& frame, std::vector<cv::Rect_<int>>& boxes, const QRRatioInfo& ratio, ZoomInfoResult& zoom,
	                 WarpInfo& warp, std::vector<QRInformation>& infos, std::vector<cv::Mat>& crops,
	                 std::vector<ImageResult>& regions, CodePointLocationInfo& location, bool centreMode);

private:
	int ExportCloudPicture(const ImageResult& region, CodePointLocationInfo& location);
};
