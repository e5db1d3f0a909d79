// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "inference/ClassityUnit.h"

#include <opencv2/core.hpp>

#include <memory>

class CodeDetectbase;
class ImageResolutionBase;

// What the engine lends the calculators of the stages above it: the four inference units and the
// detector's working images. The engine instance is this object; calculators reach it through
// EngineUnits(), which the engine defines, so no stage has to include the engine.
class KX_EXPORT InferenceUnits
{
public:
	InferenceUnits(const InferenceUnits&) = delete;
	InferenceUnits& operator=(const InferenceUnits&) = delete;

	CodeDetectbase* getCodeDetectbase() const { return codeDetectUnit.get(); }
	ImageResolutionBase* getImageResolutionbase() const { return imageResolutionUnit.get(); }
	CodeClassityBase* getCodeClassityBase() const { return codeClassityUnit.get(); }
	GraphClassityBase* getGraphClassityBase() const { return graphClassityUnit.get(); }

	// Detector working images, reused from frame to frame between Init and UnloadModels.
	cv::Mat resizedFrame;
	cv::Mat paddedFrame;
	cv::Mat detectorInput;

protected:
	InferenceUnits();
	virtual ~InferenceUnits();

	std::unique_ptr<CodeDetectbase> codeDetectUnit;
	std::unique_ptr<ImageResolutionBase> imageResolutionUnit;
	std::unique_ptr<CodeClassityBase> codeClassityUnit;
	std::unique_ptr<GraphClassityBase> graphClassityUnit;
};

// The engine instance, g_codeManager.
InferenceUnits& EngineUnits();
