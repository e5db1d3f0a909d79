// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "inference/NNAdapter.h"
#include "inference/NetworkTable.h"

#include <cstdint>
#include <string>
#include <vector>

// The records the engine hands the adapter, built without calling it: shared by the adapter's
// tests and bench_adapter, which opens the adapter at run time.
namespace kxtest {

// A tensor as the engine describes it in its load records: name and (N, H, W, C).
struct TensorDecl
{
	std::string name;
	int32_t nhwc[4];
};

// A network's tensors as the engine declares them, from its table.
std::vector<TensorDecl> InputsOf(const kx::net::Geometry& net);
std::vector<TensorDecl> OutputsOf(const kx::net::Geometry& net);

// The load record of one model with its tensor records, as the engine fills them.
class LoadRecords
{
public:
	LoadRecords(const char* modelName, const std::string& bytes, const std::vector<TensorDecl>& inputs,
	            const std::vector<TensorDecl>& outputs);
	LoadRecords(const kx::net::Geometry& net, const std::string& bytes);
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

// The manager record the engine passes.
NNModelManagerConfig ManagerRecord();

} // namespace kxtest
