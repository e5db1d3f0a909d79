// SPDX-License-Identifier: Apache-2.0
#include "calculators/ImageResolutionInferenceCalculator.h"

#include "foundation/Log.h"
#include "inference/InferenceUnits.h"
#include "inference/ImageResolutionBase.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace noMediapipe {

// Brings small region images up to the network's output size and passes larger ones on.
// ImageResolution takes the regions in order, lets MinSize decide for each and has Enlarge rewrite
// the chosen ones in place before a copy joins the result. The test entry runs the same path and
// hands out the images alone.
int ImageResolutionInferenceCalculator::MinSize(int cols, int rows)
{
	// The longer side decides and the cast cuts the fraction: 143 pixels give 95.33, so 95, which
	// is still enlarged; 144 give 96, which is not.
	const double twoThirds = 2.0 / 3.0;
	return static_cast<int>(std::max(cols * twoThirds, rows * twoThirds));
}

bool ImageResolutionInferenceCalculator::Enlarge(ImageResult& region)
{
	cv::Mat resized, input;
	cv::resize(region.image, resized, cv::Size(kInputSide, kInputSide), 0, 0, cv::INTER_LINEAR);
	if (resized.type() == CV_8UC3)
		cv::cvtColor(resized, resized, cv::COLOR_RGB2GRAY);
	// Scale 1.0 keeps the pixel values between 0 and 255; only the type changes to float.
	resized.convertTo(input, CV_32F, 1.0, 0.0);
	KX_LOGI("resolution input is %d x %d, channels %d, type %d", input.cols, input.rows, input.channels(),
	        input.type());

	ImageResolutionBase* unit = EngineUnits().getImageResolutionbase();
	if (!unit) {
		KX_LOGE("Ocr_manager init failed!");
		return false;
	}
	cv::Mat output(kOutputSide, kOutputSide, CV_8UC1);
	if (unit->ImageResolutionDetect(reinterpret_cast<float*>(input.data), output.data, kOutputSide * kOutputSide)
	    != 0) {
		KX_LOGE("ImageResolutionBase error");
		return false;
	}
	// The region changes only after the network has succeeded, so a failed call leaves it as it
	// was.
	region.image = output;
	region.superResolved = true;
	region.decodeWidth = kOutputSide;
	region.decodeHeight = kOutputSide;
	return true;
}

std::vector<ImageResult> ImageResolutionInferenceCalculator::ImageResolution(std::vector<ImageResult>& regions)
{
	KX_LOGI("ImageResolution len is %d", static_cast<int>(regions.size()));
	std::vector<ImageResult> result;
	for (ImageResult& region : regions) {
		int minSize = MinSize(region.image.cols, region.image.rows);
		KX_LOGI("minSize is %d", minSize);
		// An empty region image (a box narrower than two pixels) is passed on unchanged.
		if (minSize <= kLargestEnlarged && !region.image.empty()) {
			// One failure discards the whole result, though earlier regions in the caller's vector
			// stay enlarged.
			if (!Enlarge(region))
				return {};
		} else {
			region.decodeWidth = region.image.cols;
			region.decodeHeight = region.image.rows;
		}
		result.push_back(region);
	}
	KX_LOGI("Image Resolution inference end");
	return result;
}

} // namespace noMediapipe

int ImageResolutionTest::ImageResolutionTestUnit(std::vector<ImageResult>& regions, std::vector<cv::Mat>& images)
{
	if (regions.empty()) {
		KX_LOGE("inputImage is empty!");
		return 0;
	}
	std::vector<ImageResult> rets = noMediapipe::ImageResolutionInferenceCalculator().ImageResolution(regions);
	// The input had regions, so an empty result here means an enlargement failed.
	if (rets.empty()) {
		KX_LOGE("rets is empty!");
		return 0;
	}
	images.clear();
	for (const ImageResult& r : rets)
		images.push_back(r.image);
	return 1;
}
