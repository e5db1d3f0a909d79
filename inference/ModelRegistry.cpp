// SPDX-License-Identifier: Apache-2.0
#include "inference/ModelRegistry.h"

#include "platform/VendorRoot.h"

std::map<ModelType, ModelTask> gModelTasks;

const char* const kModelDebugNames[5] = {"codeDetect", "codeResolution", "regionClassify", "none", "graphClassify"};

namespace {

// Built on first use, so that no other static initialisation depends on its order.
const std::vector<ModelInfo>& Registry()
{
	static const std::vector<ModelInfo> registry = {
		{CODE_DETECT, "codeDetect", "/etc/KXscanCode/codeDetect_quantized.bin", {"inputs"}, {"outputs", "_233", "_247"}, 1, 3,
		 {1, 1, 480, 640}, {{1, 6, 60, 80}, {1, 6, 30, 40}, {1, 6, 15, 20}}},
		{SUPER_RESOLUTION, "superResolution", "/etc/KXscanCode/codeResolution_quantized.bin", {"input_1"}, {"_29"}, 1, 1,
		 {1, 1, 96, 96}, {{1, 1, 192, 192}}},
		{CODE_CLASSITY, "codeClassity", "/etc/KXscanCode/regionClassify_quantized.bin", {"inputs"}, {"outputs"}, 1, 1,
		 {1, 1, 96, 96}, {{1, 1, 1, 6}}},
		{GRAPH_CLASSITY, "graphClassity", "/etc/KXscanCode/graphClassify_quantized.bin", {"inputs"}, {"outputs"}, 1, 1,
		 {1, 1, 224, 224}, {{1, 1, 1, 2}}},
	};
	return registry;
}

} // namespace

const ModelInfo* FindModelInfo(ModelType type)
{
	for (const ModelInfo& info : Registry())
		if (info.type == type)
			return &info;
	return nullptr;
}

std::string ModelFilePath(ModelType type)
{
	const ModelInfo* info = FindModelInfo(type);
	return info ? kx::platform::VendorPath(info->file) : std::string();
}

const char* ModelDebugName(ModelType type)
{
	return type >= 0 && type < 5 ? kModelDebugNames[type] : "none";
}

bool SetModelInputOutput(ModelType type, TensorShape* inputShapes, TensorShape* outputShapes, int32_t& inputCount,
                         int32_t& outputCount)
{
	const ModelInfo* info = FindModelInfo(type);
	if (!info)
		return false;
	inputCount = info->inputCount;
	outputCount = info->outputCount;
	if (inputShapes && info->inputCount == 1)
		inputShapes[0] = info->inputShape;
	if (outputShapes && info->outputCount >= 1 && info->outputCount <= 3)
		for (int32_t i = 0; i < info->outputCount; ++i)
			outputShapes[i] = info->outputShapes[i];
	return true;
}
