// SPDX-License-Identifier: Apache-2.0
#include "detection/CodeDetectGraph.h"

#include "detection/CodeDetectInferenceCalculator.h"
#include "detection/CodeDetectPostprocesCalculator.h"
#include "foundation/PictureExport.h"
#include "foundation/Log.h"
#include "foundation/Timing.h"
#include "platform/SecureCopy.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {
constexpr int kCloudLimit = 330;
} // namespace

// Inference, the optional cell list, post-processing, the optional picture and the zoom run in
// this order. It returns -1 when inference fails or is cancelled, and also when post-processing
// ends with no box, so -1 covers a frame without codes.
int CodeDetectGraph::QRCodeDetect(cv::Mat& frame, std::vector<cv::Rect_<int>>& boxes, const QRRatioInfo& ratio,
                                  ZoomInfoResult& zoom, WarpInfo&, std::vector<QRInformation>&,
                                  std::vector<cv::Mat>& crops, std::vector<ImageResult>& regions,
                                  CodePointLocationInfo& location, bool centreMode, bool othersAfterCentre,
                                  DetectionEvidence* evidence, std::vector<kx::Candidate>* cells, float cellScore)
{
	kx::TimeStamp start = kx::Now();
	CodeDetectInferenceCalculator input;
	float* output = nullptr;
	if (input.InferenceProcess(frame, output) != 0)
		return -1;
	// Must come before PostProcess, which deletes output on every path. ScaleOf gives the same
	// scale the input was made with: at 0.5 for a 1280 x 960 frame, a cell at x 100 maps back to
	// 200.
	if (cells)
		kx::CellsOf(output, cellScore, CodeDetectInferenceCalculator::ScaleOf(frame.cols, frame.rows), *cells);

	CodeDetectPostprocesCalculator post;
	std::vector<cv::Rect_<int>> zoomBoxes;
	int found = post.PostProcess(frame, frame.cols, frame.rows, output, boxes, zoomBoxes, crops, regions, centreMode,
	                             othersAfterCentre, evidence);
	// Set before the result is tested, so the time is recorded even when no box was kept.
	location.detectTime = static_cast<int64_t>(kx::LogStepTime("Time of detect is", start));
	if (found != 0)
		return -1;

	if (location.cloudPictureFlag != 0 && !regions.empty() && !regions[0].image.empty() && location.cloudPicture) {
		if (ExportCloudPicture(regions[0], location) != 0)
			return -1;
	}

	bool flag = false;
	post.zoomCalculate(frame.cols, frame.rows, zoomBoxes, ratio, zoom, flag);
	kx::LogStepTime("Time of inferenceZoom is ", start);
	return 0;
}

int CodeDetectGraph::ExportCloudPicture(const ImageResult& region, CodePointLocationInfo& location)
{
	KX_LOGI("codeImgResults.at(0).width is %d, codeImgResults.at(0).height is %d", region.cropWidth, region.cropHeight);
	// Shares the region's pixels; when resize needs another size it allocates a new buffer for
	// cloud, leaving the region's image as it was.
	cv::Mat cloud = region.image;
	const cv::Size size = SizeWithinLimit(region.cropWidth, region.cropHeight, kCloudLimit);
	if (size != cv::Size(region.cropWidth, region.cropHeight)) {
		KX_LOGI("newWidth is %d, newHeight is %d", size.width, size.height);
		// A long thin region can lose its short side: shrinking 1000 to 330 turns 2 pixels into
		// 0.66.
		if (size.width < 1 || size.height < 1) {
			KX_LOGE("cant resize newWidth is %d, newHeight is %d", size.width, size.height);
			return -1;
		}
		cv::resize(region.image, cloud, size, 0, 0, cv::INTER_LINEAR);
	}
	// Set before the type test, so a picture that is not 8-bit gray still reports its size while
	// the buffer stays unwritten.
	location.cloudPictureWidth = cloud.cols;
	location.cloudPictureHeight = cloud.rows;
	if (cloud.empty() || cloud.type() != CV_8UC1)
		return 0;
	std::string text = GrayPictureText(cloud);
	if (!text.empty() && kx::memcpy_s(location.cloudPicture, text.size(), text.data(), text.size()) != 0)
		KX_LOGE("memcpy_s cloudPicture Fail");
	return 0;
}
