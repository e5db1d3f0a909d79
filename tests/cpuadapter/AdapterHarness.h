// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "inference/NNAdapter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kxtest {

// Bytes of a file, empty when it cannot be read.
std::string ReadBytes(const std::string& path);

// A tensor as the engine describes it in its load records: name and (N, H, W, C).
struct TensorDecl
{
	std::string name;
	int32_t nhwc[4];
};

// The load record of one model with its tensor records, as the engine fills them.
class LoadRecords
{
public:
	LoadRecords(const char* modelName, const std::string& bytes, const std::vector<TensorDecl>& inputs,
	            const std::vector<TensorDecl>& outputs);
	LoadRecords(const LoadRecords&) = delete;
	LoadRecords& operator=(const LoadRecords&) = delete;

	NNModelLoadConfig config{};
	std::string bytes;
	std::vector<NNTensorBufferConfig> in, out;
	std::vector<NNTensorBufferConfig*> inPtr, outPtr;

private:
	std::string name_;
	std::vector<std::string> names_;
};

// A tensor record as the engine builds it for NNTensorBufferCreateWithConfig: dims (N, C, W, H).
NNTensorBufferConfig CreateRecord(const TensorDecl& t, const char* name, int32_t index);

// A manager with one model loaded and its tensors created; releases everything in the engine's order.
class LoadedSession
{
public:
	LoadedSession(const char* modelName, const std::string& bytes, const std::vector<TensorDecl>& inputs,
	              const std::vector<TensorDecl>& outputs);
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
