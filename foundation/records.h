// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
// The records that carry one frame through the pipeline and back to the caller.

#include "KXScanCode.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>

// Code type names; the index is the class the code classifier produces.
extern KX_EXPORT const std::string codeTypeName[6];

namespace kx {
constexpr int kCodeTypeCount = 6;
constexpr int kCodeTypeQr = 0;
constexpr int kCodeTypeOther = 3;
constexpr int kCodeTypeNone = 4;

// codeTypeName[type], or "noncode" for a type outside the table.
const std::string& CodeTypeNameOf(int type);
} // namespace kx

// Rectification record of one region, in crop coordinates until it is mapped to the frame.
struct QRInformation
{
	bool valid = false;
	int32_t side = 0;
	cv::Point2f corners[4] = {}; // top-left, top-right, bottom-right, bottom-left
	float scaleX = 1.0f;
	float scaleY = 1.0f;
	cv::Point2f refPoint = {0.0f, 0.0f};
	bool hasTransform = false;
	cv::Mat transform; // 3 x 3 perspective transform
};

// One detected code region.
struct ImageResult
{
	cv::Mat image; // what decoding sees: the enlarged crop, rectified or super-resolved
	int32_t cropX = 0;
	int32_t cropY = 0;
	int32_t cropHeight = 0;
	int32_t cropWidth = 0;
	int32_t decodeWidth = 0;
	int32_t decodeHeight = 0;
	bool superResolved = false;
	int32_t codeType = 0;
	std::string text;
	std::string format; // the symbology of text
	float scaleX = 1.0f;
	float scaleY = 1.0f;
	QRInformation qrInfo;
	int32_t boxX = 0;
	int32_t boxY = 0;
	int32_t boxHeight = 0;
	int32_t boxWidth = 0;
};

// Where a region lies in the frame: the detector's box and the crop read around it.
inline void PlaceRegion(ImageResult& region, const cv::Rect& box, const cv::Rect& crop)
{
	region.boxX = box.x;
	region.boxY = box.y;
	region.boxWidth = box.width;
	region.boxHeight = box.height;
	region.cropX = crop.x;
	region.cropY = crop.y;
	region.cropWidth = crop.width;
	region.cropHeight = crop.height;
}

// Zoom recommendation settings.
struct QRRatioInfo
{
	float reservedRatio = 0.1f;
	float QRMaxRatioOfMinEdge = 0.35f;
	float minMarginRatio = 0.15f;
};

struct ZoomInfoResult
{
	float bestZoom = 1.0f;
	float marginRatio = 0.0f;
};

// What the detector saw beyond the boxes it kept: a frame without a box may still show a code.
struct DetectionEvidence
{
	int32_t candidates = 0;   // cells over the score threshold, kept or not
	float bestScore = -1e30f; // the best objectness logit of any cell
};

struct WarpInfo
{
	bool enabled = true;
	bool hasWarp = false;
};

// Per-frame location and statistics, turned into PointLocationInfo at the end of a frame.
struct CodePointLocationInfo
{
	int32_t coordinateX = 0;
	int32_t coordinateY = 0;
	int32_t width = 0;
	int32_t height = 0;
	int32_t superWidth = 0;
	int32_t superHeight = 0;
	int32_t codeType = kx::kCodeTypeNone;
	bool noCode = true;
	int64_t detectTime = 0;
	bool notDecoded = true;
	int32_t decodeSuccess = 0;
	int32_t decodeSuccess2 = 0;
	int32_t decodeTime = 0;
	int32_t decodeTime2 = 0;
	uint32_t hasWarp = 0;
	uint32_t reserved1 = 0;
	uint32_t reserved2 = 0;
	int32_t codeWidth = 0;
	int32_t codeHeight = 0;
	uint32_t cloudPictureFlag = 0;
	uint8_t* cloudPicture = nullptr;
	int32_t cloudPictureWidth = 0;
	int32_t cloudPictureHeight = 0;
	uint32_t superResolution = 0;
};
