// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "detection/CodeDetectPostprocesCalculator.h"
#include "foundation/records.h"

#include <opencv2/core.hpp>

#include <vector>

// The detection step of the scanning pipeline: detector input, output decoding, the optional
// Base64 picture of the first region and the zoom recommendation.
class KX_EXPORT CodeDetectGraph
{
public:
	// With othersAfterCentre (and centre mode), every other box follows the central one; evidence,
	// when given, receives what the detector saw beyond its boxes. cells, when given, receives every
	// cell of the detector's output scoring at least cellScore, in frame pixels, also when
	// post-processing keeps no box.
	int QRCodeDetect(cv::Mat& frame, std::vector<cv::Rect_<int>>& boxes, const QRRatioInfo& ratio, ZoomInfoResult& zoom,
	                 WarpInfo& warp, std::vector<QRInformation>& infos, std::vector<cv::Mat>& crops,
	                 std::vector<ImageResult>& regions, CodePointLocationInfo& location, bool centreMode,
	                 bool othersAfterCentre = false, DetectionEvidence* evidence = nullptr,
	                 std::vector<kx::Candidate>* cells = nullptr, float cellScore = 0.0f);

	// The Base64 picture of region 0 (longer side at most 330) into the location record's buffer.
	// -1 when a side would scale to nothing.
	static int ExportCloudPicture(const ImageResult& region, CodePointLocationInfo& location);
};
