// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "LoadRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kxtest {

// Bytes of a file, empty when it cannot be read.
std::string ReadBytes(const std::string& path);

// The bytes of a network's file as the build staged it.
std::string StagedBytes(const kx::net::Geometry& net);

// A manager with one model loaded and its tensors created; releases everything in the engine's order.
class LoadedSession
{
public:
	LoadedSession(const char* modelName, const std::string& bytes, const std::vector<TensorDecl>& inputs,
	              const std::vector<TensorDecl>& outputs);
	// One of the four networks with the engine's records.
	LoadedSession(const kx::net::Geometry& net, const std::string& bytes);
	~LoadedSession();
	LoadedSession(const LoadedSession&) = delete;
	LoadedSession& operator=(const LoadedSession&) = delete;

	bool ok() const { return loadResult == 0 && !inputs.empty() && inputs[0] != nullptr; }
	int run();
	uint8_t* input() { return static_cast<uint8_t*>(NNTensorBufferGetData(inputs[0])); }
	uint8_t* output(size_t i) { return static_cast<uint8_t*>(NNTensorBufferGetData(outputs[i])); }

	std::string modelName;
	NNModelManager* manager = nullptr;
	int loadResult = -1;
	std::vector<NNTensorBuffer*> inputs, outputs;
};

} // namespace kxtest
