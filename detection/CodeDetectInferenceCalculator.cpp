// SPDX-License-Identifier: Apache-2.0
#include "detection/CodeDetectInferenceCalculator.h"

#include "KXScanCode.h"
#include "foundation/Log.h"
#include "inference/InferenceUnits.h"
#include "foundation/Timing.h"
#include "inference/CodeDetectbase.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <new>

// Common exit once the buffer is allocated. Clearing the pointer keeps a later call from deleting
// it twice; the caller's output is left untouched.
int CodeDetectInferenceCalculator::Fail()
{
	delete[] outputBuffer;
	outputBuffer = nullptr;
	return -1;
}

// The smaller ratio makes both sides fit: 1920 x 1080 gives min(0.333, 0.444), so 640 x 360.
// Frames smaller than the input are scaled up.
float CodeDetectInferenceCalculator::ScaleOf(int cols, int rows)
{
	return std::min(static_cast<float>(kInputWidth) / static_cast<float>(cols),
	                static_cast<float>(kInputHeight) / static_cast<float>(rows));
}

int CodeDetectInferenceCalculator::InferenceProcess(cv::Mat& frame, float*& output)
{
	kx::TimeStamp start = kx::Now();
	InferenceUnits& units = EngineUnits();
	CodeDetectbase* unit = units.getCodeDetectbase();
	if (!unit) {
		KX_LOGE("CodeDetectionBolt is null");
		return -1;
	}
	outputBuffer = new (std::nothrow) float[kOutputCount];
	if (!outputBuffer)
		return -1;

	const float scale = ScaleOf(frame.cols, frame.rows);
	int newWidth = static_cast<int>(scale * static_cast<float>(frame.cols));
	int newHeight = static_cast<int>(scale * static_cast<float>(frame.rows));
	KX_LOGD("frame size is %d x %d, scaled to %d x %d", frame.cols, frame.rows, newWidth, newHeight);
	// Truncation can leave a side at 0: a 2000 x 2 frame has scale 0.32 and height 0.64.
	if (newWidth < 1 || newHeight < 1) {
		KX_LOGE("cant resize newWidth is %d, newHeight is %d", newWidth, newHeight);
		return Fail();
	}

	kx::TimeStamp step = kx::Now();
	cv::resize(frame, units.resizedFrame, cv::Size(newWidth, newHeight), 0, 0, cv::INTER_LINEAR);
	kx::LogStepTime("detect input resize", step);

	step = kx::Now();
	// Padding only below and to the right keeps the origin in place, so mapping back needs just a
	// division by the scale. A 640 x 360 picture gets 120 rows below.
	int bottom = kInputHeight - newHeight;
	int right = kInputWidth - newWidth;
	KX_LOGD("border bottom is %d, right is %d", bottom, right);
	cv::copyMakeBorder(units.resizedFrame, units.paddedFrame, 0, bottom, 0, right, cv::BORDER_CONSTANT, cv::Scalar(0));
	kx::LogStepTime("detect input border", step);

	step = kx::Now();
	units.paddedFrame.convertTo(units.detectorInput, CV_32F, 1.0, 0.0);
	kx::LogStepTime("detect input convert", step);
	cv::Mat& input = units.detectorInput;
	KX_LOGD("detect input is %d x %d, type %d", input.cols, input.rows, input.type());
	// CodeDetect gets a bare pointer without a size, so the byte count is checked here; a
	// three-channel frame would be three times too large and fails.
	if (input.empty() || input.total() * input.elemSize() != kInputWidth * kInputHeight * sizeof(float)) {
		KX_LOGE("code detect inputData is null");
		return Fail();
	}

	int ret = unit->CodeDetect(reinterpret_cast<float*>(input.data), outputBuffer, kOutputCount);
	// Tested before ret, so a cancelled run drops its result without logging an inference error.
	if (g_cancelRun.load(std::memory_order_relaxed))
		return Fail();
	if (ret != 0) {
		KX_LOGE("code detect error");
		return Fail();
	}
	KX_LOGD("code detect inference successful, output %p", static_cast<void*>(outputBuffer));
	// Ownership passes to the caller; the member is cleared so that a later Fail cannot free the
	// buffer.
	output = outputBuffer;
	outputBuffer = nullptr;
	kx::LogStepTime("code detect inference", start);
	return 0;
}
