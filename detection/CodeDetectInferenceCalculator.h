// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "inference/NetworkTable.h"

#include <opencv2/core.hpp>

// Turns a frame into the detector's 640 x 480 input (scaled into the top-left corner, black
// elsewhere), runs the detection unit and hands back its 37,800 output values.
class KX_EXPORT CodeDetectInferenceCalculator
{
public:
	static constexpr int kInputWidth = kx::net::kCodeDetect.input.w;
	static constexpr int kInputHeight = kx::net::kCodeDetect.input.h;
	static constexpr int kOutputCount = int(kx::net::kCodeDetect.OutputElements());

	// Input pixels per frame pixel for a frame of cols x rows.
	static float ScaleOf(int cols, int rows);

	// 0 with output set to a new[]-allocated buffer the caller releases; -1 otherwise.
	int InferenceProcess(cv::Mat& frame, float*& output);

private:
	int Fail();

	float* outputBuffer = nullptr;
};
