// SPDX-License-Identifier: Apache-2.0
#include "calculators/CodeClassityCalculator.h"

#include "calculators/RegularImage.h"
#include "foundation/Log.h"
#include "foundation/records.h"
#include "inference/InferenceUnits.h"
#include "inference/ClassityUnit.h"

#include <memory>
#include <new>

namespace noMediapipe {

// Assigns a class number to each image crop by running it through the classification network and
// taking the highest score. InferenceProcess resizes a crop, fetches the shared unit, lets it fill
// a score buffer and passes that to ArgMax, which keeps the lower index on a tie: scores 1, 3, 3
// give 1. TestCodeClassity wraps this with a 1 or 0 result.
int ArgMax(const float* scores, int count)
{
	int best = 0;
	for (int i = 1; i < count; ++i)
		if (scores[i] > scores[best])
			best = i;
	return best;
}

cv::Mat CodeClassityCalculator::regularImgs(cv::Mat crop, int width, int height, int channels)
{
	return RegularImage(crop, width, height, channels);
}

// The result has one entry per crop in the same order, so callers can match them by index. Any
// failure discards the classes found so far and returns an empty vector.
std::vector<int> CodeClassityCalculator::InferenceProcess(std::vector<cv::Mat> crops)
{
	KX_LOGD("CodeClassityCalculator InferenceProcess enter");
	if (crops.empty()) {
		KX_LOGE("CodeClassityCalculator input IMAGE is empty");
		return {};
	}
	std::vector<int> classes;
	for (const cv::Mat& crop : crops) {
		if (crop.empty()) {
			// An empty crop cannot be resized; it holds no code.
			classes.push_back(kx::kCodeTypeNone);
			continue;
		}
		cv::Mat input = regularImgs(crop, kInputSide, kInputSide, 1);
		KX_LOGD("classity input is %d x %d, type %d", input.cols, input.rows, input.type());
		CodeClassityBase* unit = EngineUnits().getCodeClassityBase();
		if (!unit) {
			KX_LOGE("CodeClassityCalculator CodeClassityBase is null");
			return {};
		}
		// The nothrow form gives null instead of an exception, which is what makes the check below
		// work.
		std::unique_ptr<float[]> scores(new (std::nothrow) float[kClassCount]);
		if (!scores) {
			KX_LOGE("CodeClassityCalculator outputBuffer is null");
			return {};
		}
		if (unit->Process(reinterpret_cast<float*>(input.data), scores.get(), kClassCount) != 0) {
			KX_LOGE("CodeClassityCalculator error");
			return {};
		}
		int cls = ArgMax(scores.get(), kClassCount);
		KX_LOGI("classity is %d", cls);
		classes.push_back(cls);
	}
	KX_LOGI("CodeClassity successful");
	return classes;
}

} // namespace noMediapipe

int TestCodeClassity(std::vector<cv::Mat> images, std::vector<int>& classes)
{
	if (images.empty()) {
		KX_LOGE("sourceImage is empty!");
		return 0;
	}
	std::vector<int> found = noMediapipe::CodeClassityCalculator().InferenceProcess(images);
	// As images is not empty here, an empty result can only mean failure. classes is then left as
	// the caller passed it.
	if (found.empty()) {
		KX_LOGE("classity is empty!");
		return 0;
	}
	classes = found;
	return 1;
}
