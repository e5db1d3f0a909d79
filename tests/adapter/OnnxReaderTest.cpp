// SPDX-License-Identifier: Apache-2.0
// The adapter's ONNX reader on hand-made wire bytes: what it keeps, and refusals that name the
// message, the field and the byte offset where reading stopped.
#include "AdapterHarness.h"
#include "OnnxGraph.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Bytes = std::string;

Bytes Varint(uint64_t v)
{
	Bytes b;
	do {
		b += char((v & 0x7f) | (v > 0x7f ? 0x80 : 0));
		v >>= 7;
	} while (v != 0);
	return b;
}

Bytes Key(uint32_t field, uint32_t wire)
{
	return Varint(uint64_t(field) << 3 | wire);
}

// A length-delimited field: a string, bytes or a message.
Bytes Field(uint32_t field, const Bytes& body)
{
	return Key(field, 2) + Varint(body.size()) + body;
}

Bytes Float(float f)
{
	uint32_t bits;
	memcpy(&bits, &f, sizeof bits);
	Bytes b;
	for (int i = 0; i < 4; ++i)
		b += char((bits >> (8 * i)) & 0xff);
	return b;
}

// onnx.proto: ModelProto.graph 7; GraphProto.node 1, initializer 5, input 11; NodeProto.input 1,
// output 2, op_type 4, attribute 5; AttributeProto.name 1, f 2, ints 8; TensorProto.dims 1,
// data_type 2, float_data 4, name 8.
Bytes Model(const Bytes& graph)
{
	return Field(7, graph);
}

// The reader's error, empty when it read the bytes.
std::string Parse(const Bytes& bytes, pmnn::OnnxGraph& graph)
{
	std::string error;
	const bool read = pmnn::ParseOnnx(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), graph, error);
	EXPECT_EQ(read, error.empty()) << error;
	return error;
}

} // namespace

TEST(OnnxReader, KeepsNodesAttributesAndTensors)
{
	const Bytes attribute =
		Field(1, "alpha") + Key(2, 5) + Float(0.5f) + Key(8, 0) + Varint(3) + Field(8, Varint(4) + Varint(300));
	const Bytes node = Field(1, "x") + Field(2, "y") + Field(4, "Gemm") + Field(5, attribute);
	const Bytes tensor =
		Key(1, 0) + Varint(2) + Key(2, 0) + Varint(1) + Field(4, Float(1.5f) + Float(-2.0f)) + Field(8, "w");
	const Bytes bytes = Key(1, 0) + Varint(6) + Model(Field(1, node) + Field(5, tensor) + Field(11, Field(1, "x")));
	pmnn::OnnxGraph graph;
	EXPECT_EQ(Parse(bytes, graph), "");
	ASSERT_EQ(graph.nodes.size(), 1u);
	EXPECT_EQ(graph.nodes[0].opType, "Gemm");
	EXPECT_EQ(graph.nodes[0].inputs, std::vector<std::string>{"x"});
	const pmnn::OnnxAttribute* alpha = graph.nodes[0].find("alpha");
	ASSERT_NE(alpha, nullptr);
	EXPECT_EQ(alpha->f, 0.5f);
	EXPECT_EQ(alpha->ints, (std::vector<int64_t>{3, 4, 300})); // one unpacked, then two packed
	ASSERT_EQ(graph.initializers.size(), 1u);
	EXPECT_EQ(graph.initializers[0].name, "w");
	EXPECT_EQ(graph.initializers[0].floats, (std::vector<float>{1.5f, -2.0f}));
	EXPECT_EQ(graph.inputs, std::vector<std::string>{"x"});
}

// Offsets count from the graph's first byte; a field is named by message and field, or by its
// number where the reader does not take it.
TEST(OnnxReader, RefusalsNameTheFieldAndOffset)
{
	const Bytes node = Field(4, "Relu");
	const struct
	{
		const char* what;
		Bytes bytes;
		const char* error;
	} cases[] = {
		{"graph cut short", Key(7, 2) + Varint(16) + Field(1, node),
	     "ONNX ModelProto.graph at offset 0: length runs past the end"},
		// Model key 0, its length 1, node key 2, length 3, attribute key 4.
		{"attribute cut short", Model(Field(1, Key(5, 2) + Varint(50) + "ab")),
	     "ONNX NodeProto.attribute at offset 4: length runs past the end"},
		{"a group", Key(1, 3), "ONNX ModelProto field 1 at offset 0: wire type 3 is not used by ONNX"},
		{"op_type as a number", Model(Field(1, node + Key(4, 0) + Varint(1))),
	     "ONNX NodeProto.op_type at offset 10: wire type 0, expected 2"},
		{"field number 0", Model(Field(1, node) + Key(0, 0) + Varint(1)),
	     "ONNX GraphProto at offset 10: field number 0 is not valid"},
		{"key cut short", Bytes(1, char(0x80)),
	     "ONNX ModelProto at offset 0: the field key: a varint runs past the end"},
		{"float cut short", Model(Field(1, node + Field(5, Key(2, 5) + "ab"))),
	     "ONNX AttributeProto.f at offset 12: the value runs past the end"},
		{"packed floats end inside a value", Model(Field(5, Field(4, Float(1.0f) + "ab"))),
	     "ONNX TensorProto.float_data at offset 4: the packed floats end inside a value"},
		// Model 0-1, initializer key 2, length 3: the tensor starts at 4.
		{"fewer floats than dims",
	     Model(Field(5, Key(1, 0) + Varint(3) + Key(2, 0) + Varint(1) + Field(4, Float(1.0f)))),
	     "ONNX TensorProto at offset 4: float_data does not hold one value per element"},
		{"negative dims", Model(Field(5, Key(1, 0) + Varint(uint64_t(-2)))),
	     "ONNX TensorProto at offset 4: dims are negative or give more than 2^26 values"},
		{"no graph", Key(1, 0) + Varint(6), "the ONNX model holds no graph"},
	};
	for (const auto& c : cases) {
		pmnn::OnnxGraph graph;
		EXPECT_EQ(Parse(c.bytes, graph), c.error) << c.what;
	}
}

// Through the adapter: the refusal line names the backend, then the field and offset.
TEST(OnnxReader, AdapterRefusalNamesTheField)
{
	std::string bytes = kxtest::ReadBytes(std::string(KX_TEST_SOURCE_DIR) + "/fixtures/tinyPair.bin");
	ASSERT_FALSE(bytes.empty());
	const size_t header = 56 + 3 * 56;
	// The graph's key is at offset 2 and its two-byte length at 3: now 415, past the end.
	ASSERT_EQ(bytes.substr(header, 5), std::string("\x08\x06\x3a\x9f\x02", 5));
	bytes[header + 4] = char(0x03);
	setenv("KX_ADAPTER_BACKEND", "xnnpack", 1);
	testing::internal::CaptureStderr();
	kxtest::LoadedSession s("tinyPair", bytes, {{"x", {1, 2, 3, 1}}}, {{"y", {1, 2, 3, 2}}, {"z", {1, 2, 3, 3}}});
	const std::string err = testing::internal::GetCapturedStderr();
	unsetenv("KX_ADAPTER_BACKEND");
	EXPECT_FALSE(s.ok());
	EXPECT_NE(err.find("PmNNAdapter: model tinyPair refused: xnnpack backend: ONNX ModelProto.graph at offset 2: "
	                   "length runs past the end\n"),
	          std::string::npos)
		<< err;
}
