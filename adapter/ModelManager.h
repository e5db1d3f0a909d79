// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "LoadedModel.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

// A tensor owns its bytes, so it stays valid whatever happens to the manager that made it.
struct NNTensorBuffer
{
	std::string name;
	int32_t index = 0;
	std::vector<uint8_t> data;
};

// The models loaded through one manager, by name.
struct NNModelManager
{
	std::mutex lock;
	pmnn::BackendConfig backend;
	std::map<std::string, std::unique_ptr<pmnn::LoadedModel>> models;
};

namespace pmnn {

// A tensor of one of the manager's models with this name and index and element count, or null.
const TensorDecl* FindTensor(const NNModelManager& manager, const std::string& name, int32_t index, size_t elements);

} // namespace pmnn
