// SPDX-License-Identifier: Apache-2.0
#include "calculators/GraphClassityCalculator.h"

#include "calculators/RegularImage.h"
#include "foundation/Log.h"
#include "inference/InferenceUnits.h"
#include "inference/ClassityUnit.h"

#include <memory>
#include <new>

namespace noMediapipe {

// Sorts a picture into class 0 or 1. RegularImage resizes and scales it, the network unit from
// EngineUnits fills two scores, and the larger score picks the class. A missing unit, a failed
// allocation or a failed run gives -1.
cv::Mat GraphClassityCalculator::regularImgs(cv::Mat picture, int width, int height, int channels)
{
	return RegularImage(picture, width, height, channels);
}

int GraphClassityCalculator::InferenceProcess(cv::Mat& picture)
{
	// cv::resize throws on an empty image, so the call ends before it, with 0.
	if (picture.empty()) {
		KX_LOGE("GraphClassityCalculator input IMAGE is empty");
		return 0;
	}
	cv::Mat input = regularImgs(picture, kInputSide, kInputSide, 1);
	GraphClassityBase* unit = EngineUnits().getGraphClassityBase();
	if (!unit) {
		KX_LOGE("GraphClassityCalculator CodeClassityBase is null");
		return -1;
	}
	std::unique_ptr<float[]> scores(new (std::nothrow) float[kClassCount]);
	if (!scores) {
		KX_LOGE("GraphClassityCalculator outputBuffer is null");
		return -1;
	}
	if (unit->Process(reinterpret_cast<float*>(input.data), scores.get(), kClassCount) != 0) {
		KX_LOGE("GraphClassityCalculator error");
		return -1;
	}
	KX_LOGD("the outputBuffer %d th is %f", 0, static_cast<double>(scores[0]));
	KX_LOGD("the outputBuffer  %d th is %f", 1, static_cast<double>(scores[1]));
	// Class 1 must win outright: scores 0.4 and 0.6 give 1, while 0.5 and 0.5 give 0.
	int result = scores[1] > scores[0] ? 1 : 0;
	KX_LOGI("Graphclassity is %d", result);
	KX_LOGI("GraphClassity successful");
	return result;
}

} // namespace noMediapipe

int TestGraphClassity(cv::Mat& picture)
{
	if (picture.empty()) {
		KX_LOGE("sourceImage is empty!");
		return 0;
	}
	// The class is dropped here; 1 only tells that the classifier was called, even when it
	// answered -1.
	noMediapipe::GraphClassityCalculator().InferenceProcess(picture);
	return 1;
}
