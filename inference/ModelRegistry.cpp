// SPDX-License-Identifier: Apache-2.0
#include "inference/ModelRegistry.h"

#include "inference/NetworkTable.h"
#include "platform/VendorRoot.h"

// Turns the compile-time geometries of NetworkTable.h into ModelInfo records and answers lookups
// by model type. The table is built on the first lookup and then stays unchanged. Path and shape
// queries both go through FindModelInfo, so an unregistered type ends as an empty path in one and
// false in the other.
std::map<ModelType, ModelTask> gModelTasks;

const char* const kModelDebugNames[5] = {"codeDetect", "codeResolution", "regionClassify", "none", "graphClassify"};

namespace {

TensorShape Shape(const kx::net::Tensor& t)
{
	return {t.n, t.c, t.h, t.w};
}

// One input is fixed here. Output shapes past net.outputCount stay all zero: a classifier fills
// slot 0 only, the detector all three.
ModelInfo Entry(ModelType type, const kx::net::Geometry& net)
{
	ModelInfo info{type, net.modelName, net.file, {net.input.name}, {}, 1, net.outputCount, Shape(net.input), {}};
	for (int32_t i = 0; i < net.outputCount; ++i) {
		info.outputNames.push_back(net.outputs[i].name);
		info.outputShapes[i] = Shape(net.outputs[i]);
	}
	return info;
}

// Built on first use, so that no other static initialisation depends on its order.
const std::vector<ModelInfo>& Registry()
{
	static const std::vector<ModelInfo> registry = {
		Entry(CODE_DETECT, kx::net::kCodeDetect),
		Entry(SUPER_RESOLUTION, kx::net::kSuperResolution),
		Entry(CODE_CLASSITY, kx::net::kCodeClassity),
		Entry(GRAPH_CLASSITY, kx::net::kGraphClassity),
	};
	return registry;
}

} // namespace

// The pointer refers into the static table, so callers may keep it and must not free it.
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
	// Writes only as many shapes as the model has, so an array of three suits every registered
	// type.
	if (outputShapes && info->outputCount >= 1 && info->outputCount <= 3)
		for (int32_t i = 0; i < info->outputCount; ++i)
			outputShapes[i] = info->outputShapes[i];
	return true;
}
