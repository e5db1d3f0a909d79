// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <opencv2/core.hpp>

// Turns a frame into the detector's 640 x 480 input (scaled into the top-left corner, black
// elsewhere), runs the detection unit and hands back its 37,800 output values.
class CodeDetectInferenceCalculator
{
public:
	static constexpr int kInputWidth = 640;
	static constexpr int kInputHeight = 480;
	static constexpr int kOutputCount = 37800;

	// 0 with output set to a new[]-allocated buffer the caller releases; -1 otherwise.
	int InferenceProcess(cv::Mat& frame, float*& output);

private:
	int Fail();

	float* outputBuffer = nullptr;
};
