// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Backend.h"
#include "BackendConfig.h"
#include "ModelContainer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pmnn {

// A container's network ready to run: the tensors it declares, the backend that runs it, and
// between the two the conversion of the tensors' bytes.
class LoadedModel
{
public:
	// Parses the container and prepares the graph on the configured backend, which refuses
	// what it cannot run, and checks that the graph's outputs have the declared shapes.
	bool load(const uint8_t* data, size_t size, const BackendConfig& config, std::string& error);

	const std::string& name() const { return name_; }
	const std::vector<TensorDecl>& inputs() const { return inputs_; }
	const std::vector<TensorDecl>& outputs() const { return outputs_; }

	// in: the input's bytes; out: one byte array per output, each elementCount() long.
	bool run(const uint8_t* in, const std::vector<uint8_t*>& out, std::string& error);

private:
	bool outputsMatch(std::string& error);

	std::string name_;
	std::vector<TensorDecl> inputs_;
	std::vector<TensorDecl> outputs_;
	std::unique_ptr<Backend> backend_;
};

} // namespace pmnn
