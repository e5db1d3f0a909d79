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

// KX_ADAPTER_BACKEND and KX_ADAPTER_THREADS for the managers made in its scope (they are read when
// a manager is made).
class ScopedBackend
{
public:
	explicit ScopedBackend(const char* backend, int threads = 1);
	~ScopedBackend();
	ScopedBackend(const ScopedBackend&) = delete;
	ScopedBackend& operator=(const ScopedBackend&) = delete;
};

// KX_ADAPTER_INT8 (which networks of 8-bit files run in 8 bits) for the managers made in its scope.
class ScopedEightBit
{
public:
	explicit ScopedEightBit(const char* choice);
	~ScopedEightBit();
	ScopedEightBit(const ScopedEightBit&) = delete;
	ScopedEightBit& operator=(const ScopedEightBit&) = delete;
};

// Whether this adapter offers the backend (XNNPACK always; oneDNN where it was built).
bool BackendAvailable(const char* backend);

// A network's input bytes made with integer arithmetic only, so that every processor sees the
// same bytes: a QR code on a shaded, noisy background (the detector's frame), a corner of it or
// the code shrunk (96 x 96 regions), the frame shrunk (the image classifier's picture).
std::vector<uint8_t> FixedInput(const kx::net::Geometry& net, int variant);

// 64-bit FNV-1a of bytes, for recorded outputs.
uint64_t Fingerprint(const uint8_t* bytes, size_t size);

// A quantization section written entry by entry (the format of models/kxnn.py), or raw bytes.
class SectionBytes
{
public:
	SectionBytes& value(const std::string& name, float scale, int32_t zeroPoint);
	SectionBytes& weights(const std::string& name, const std::vector<float>& scales);
	SectionBytes& raw(const std::string& bytes);
	// With the magic and the entry count (or the count given).
	std::string bytes() const;
	std::string bytes(uint32_t count) const;

private:
	std::string entries_;
	uint32_t count_ = 0;
};

// A version-1 container as version 2 with this quantization section after its graph.
std::string WithSection(const std::string& versionOne, const std::string& section);

// A network's float file: the staged one, without its section should it be version 2.
std::string FloatBytes(const kx::net::Geometry& net);
// A network's 8-bit file: the staged one if it is version 2, else the staged one with its
// section of fixtures/int8 (written by models/quantize.py --sections for the staged files).
std::string EightBitBytes(const kx::net::Geometry& net);

// The fixture file of this name (tests/adapter/fixtures/...).
std::string Fixture(const std::string& name);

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
