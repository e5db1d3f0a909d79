// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "QuantSection.h"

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

// The parsed container: header fields, a view of the ONNX graph inside the caller's bytes and,
// from version 2 on, the quantization section that follows the graph.
struct ModelContainer
{
	static constexpr uint32_t kFloatVersion = 1;     // the graph alone: every backend runs it in float
	static constexpr uint32_t kQuantizedVersion = 2; // the graph, then its quantization
	static constexpr size_t kMaxOutputs = 3;

	uint32_t version = 0;
	std::string modelName;
	std::vector<TensorDecl> inputs;
	std::vector<TensorDecl> outputs;
	const uint8_t* graph = nullptr;
	size_t graphSize = 0;
	QuantSection quant; // empty in version 1
};

// Parses size bytes; on failure returns false with a reason in error.
bool ParseModelContainer(const uint8_t* data, size_t size, ModelContainer& out, std::string& error);

} // namespace pmnn
