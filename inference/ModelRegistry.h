// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "inference/Network.h"

#include <map>
#include <string>
#include <vector>

// One model the engine knows: its name, its file below the vendor root, its layers and shapes.
struct ModelInfo
{
	ModelType type;
	const char* modelName;
	const char* file; // below the vendor root, starting with '/'
	std::vector<std::string> inputNames;
	std::vector<std::string> outputNames;
	int32_t inputCount;
	int32_t outputCount;
	TensorShape inputShape;
	TensorShape outputShapes[3];
};

// The registry entry of a registered type, null for any other.
const ModelInfo* FindModelInfo(ModelType type);

// The model file of a registered type below the current vendor root; empty for any other.
std::string ModelFilePath(ModelType type);

// The model names of the load messages, indexed by model type.
extern const char* const kModelDebugNames[5];
const char* ModelDebugName(ModelType type);

// For a registered type: sets both counts, copies the input shape (one input) and the output
// shapes (one to three outputs), and returns true. Otherwise returns false and writes nothing.
bool SetModelInputOutput(ModelType type, TensorShape* inputShapes, TensorShape* outputShapes, int32_t& inputCount,
                         int32_t& outputCount);

struct ModelTask
{
	std::string name;
};

// Kept for the library's exported interface; nothing fills or reads it.
extern KX_EXPORT std::map<ModelType, ModelTask> gModelTasks;
