// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pmnn {

// One tensor as the container describes it: dims in (N, H, W, C) order; a byte q means the
// value (q + offset) * scale.
struct TensorDecl
{
	std::string name;
	int32_t dims[4] = {0, 0, 0, 0};
	float scale = 1.0f;
	int32_t offset = 0;

	size_t elementCount() const;
};

// The parsed container: header fields and a view of the ONNX graph inside the caller's bytes.
struct ModelContainer
{
	static constexpr uint32_t kVersion = 1;
	static constexpr size_t kMaxOutputs = 3;

	std::string modelName;
	std::vector<TensorDecl> inputs;
	std::vector<TensorDecl> outputs;
	const uint8_t* graph = nullptr;
	size_t graphSize = 0;
};

// Parses size bytes; on failure returns false with a reason in error.
bool ParseModelContainer(const uint8_t* data, size_t size, ModelContainer& out, std::string& error);

} // namespace pmnn
