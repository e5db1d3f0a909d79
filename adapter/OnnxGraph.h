// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pmnn {

// The part of an ONNX model the adapter's own backends read: nodes, their attributes and the
// float and int64 tensors of initializers and Constant nodes. Everything else is skipped.
struct OnnxTensor
{
	enum Type
	{
		kFloat = 1,
		kInt64 = 7
	};
	std::string name;
	std::vector<int64_t> dims;
	int32_t dataType = 0;
	std::vector<float> floats; // kFloat
	std::vector<int64_t> ints; // kInt64
	size_t elementCount() const;
};

struct OnnxAttribute
{
	std::string name;
	float f = 0.0f;
	int64_t i = 0;
	std::string s;
	std::vector<float> floats;
	std::vector<int64_t> ints;
	bool hasTensor = false;
	OnnxTensor t;
};

struct OnnxNode
{
	std::string opType, name, domain;
	std::vector<std::string> inputs, outputs;
	std::vector<OnnxAttribute> attributes;

	const OnnxAttribute* find(const char* attribute) const;
};

struct OnnxGraph
{
	std::vector<OnnxNode> nodes;
	std::vector<OnnxTensor> initializers;
	std::vector<std::string> inputs, outputs;
};

// Reads a serialized ModelProto; false with a reason on bytes that are not one.
bool ParseOnnx(const uint8_t* data, size_t size, OnnxGraph& graph, std::string& error);

} // namespace pmnn
