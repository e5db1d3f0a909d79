// SPDX-License-Identifier: Apache-2.0
#pragma once

// A scriptable stand-in for the vendor's neural adapter. The library exports the eight adapter
// functions; tests link it, script it through this header and let the engine dlopen the same
// copy through StageVendorRoot. Every function is thread-safe.
//
// Defaults: every model is accepted except one of 0 bytes, every run succeeds and leaves the
// output bytes as they are (zero in a fresh tensor), tensors hold the product of their record's
// dimensions in bytes.

#include "inference/NNAdapter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kxtest::adapter {

// A tensor record as received; raw.name is the caller's pointer, not to be followed later.
struct TensorRecord
{
	NNTensorBufferConfig raw{};
	std::string name;
};

// One model record of NNModelLoadFromBuffer, deep-copied.
struct LoadRecord
{
	NNModelLoadConfig raw{};
	std::string modelName;
	std::vector<uint8_t> modelBytes; // modelSize bytes of modelData
	std::vector<TensorRecord> inputs;
	std::vector<TensorRecord> outputs;
};

// One call of an adapter function with copies of its arguments; fields unused by a function stay
// at their defaults.
struct Call
{
	std::string function;
	NNModelManager* manager = nullptr;                // the argument, or the manager created
	NNTensorBuffer* tensor = nullptr;                 // the argument, or the tensor created (null: refused)
	NNModelManagerConfig managerConfig{};             // NNModelManagerCreateWithConfig
	int count = 0;                                    // NNModelLoadFromBuffer
	std::vector<LoadRecord> loads;                    // NNModelLoadFromBuffer: count records
	TensorRecord tensorConfig;                        // NNTensorBufferCreateWithConfig
	std::string modelName;                            // NNModelRun
	std::vector<NNTensorBuffer*> inputs;              // NNModelRun
	std::vector<NNTensorBuffer*> outputs;             // NNModelRun
	int inputCount = 0, outputCount = 0, timeout = 0; // NNModelRun
	std::vector<uint8_t> inputBytes;                  // NNModelRun: the first input's bytes when called
	int result = 0;                                   // the int result
};

// Forgets every script, record and adapter object.
void Reset();

std::vector<Call> Calls();
std::vector<Call> Calls(const std::string& function);
int CallCount(const std::string& function);
void ClearCalls();

// Runs of model fill output index with bytes (cut or zero-padded to the tensor's size).
void SetOutput(const std::string& model, int output, const std::vector<uint8_t>& bytes);
// Or compute them: bytes arrives sized to the tensor; input holds the first input's bytes.
using OutputFunction = std::function<void(const std::vector<uint8_t>& input, int output, std::vector<uint8_t>& bytes)>;
void SetOutputFunction(const std::string& model, OutputFunction function);

// NNModelLoadFromBuffer returns result for model ("" for every model).
void RefuseModel(const std::string& model, int result = -1);
void AcceptEmptyModels(bool accept);
// With require set, a model whose bytes are not the whole ModelFileBytes of one of the four
// model files (a truncated or foreign file) is refused with -1.
void RequireWholeModels(bool require);
// Every nth run of model ("" for every model) returns result; n = 1 always, n = 0 never.
void FailRun(const std::string& model, int n = 1, int result = -1);
// NNTensorBufferCreateWithConfig returns null for layer ("" for every layer).
void FailTensorCreation(const std::string& layer);
// Undoes FailTensorCreation(layer).
void AllowTensorCreation(const std::string& layer);
// NNModelManagerCreateWithConfig returns null.
void FailManagerCreation(bool fail);

int LiveManagers();
int LiveTensors();

// The file of the loaded adapter library.
std::string LibraryPath();
// Creates dir/lib64/libPmNNAdapter.so as a link to LibraryPath() and, when withModels, the four
// model files under dir/etc/KXscanCode/ holding ModelFileBytes(name) with their SHA256SUMS. Returns dir. Point
// KX_VENDOR_ROOT at it before the engine loads.
std::string StageVendorRoot(const std::string& dir, bool withModels);
std::string ModelFileBytes(const std::string& fileName);

} // namespace kxtest::adapter
