// SPDX-License-Identifier: Apache-2.0
// The few ONNX messages the backends need, read with ProtoReader. Each message is a table of its
// fields; what is not in the table is skipped.
#include "OnnxGraph.h"

#include "LittleEndian.h"
#include "ProtoReader.h"

#include <cstring>
#include <iterator>

namespace pmnn {

namespace {

// In floats this is 256 MiB, in 64-bit integers 512 MiB. It also keeps the byte counts computed in
// RawValues from overflowing.
constexpr size_t kMaxElements = size_t(1) << 26;

// onnx.proto's field numbers of the fields read.
enum ModelField : uint32_t
{
	kModelGraph = 7
};
enum GraphField : uint32_t
{
	kGraphNode = 1,
	kGraphInitializer = 5,
	kGraphInput = 11,
	kGraphOutput = 12
};
enum NodeField : uint32_t
{
	kNodeInput = 1,
	kNodeOutput = 2,
	kNodeName = 3,
	kNodeOpType = 4,
	kNodeAttribute = 5,
	kNodeDomain = 7
};
enum AttributeField : uint32_t
{
	kAttrName = 1,
	kAttrF = 2,
	kAttrI = 3,
	kAttrS = 4,
	kAttrT = 5,
	kAttrFloats = 7,
	kAttrInts = 8
};
enum TensorField : uint32_t
{
	kTensorDims = 1,
	kTensorDataType = 2,
	kTensorFloatData = 4,
	kTensorInt64Data = 7,
	kTensorName = 8,
	kTensorRawData = 9
};
enum ValueInfoField : uint32_t
{
	kValueName = 1
};

// To read another field, give it an enumerator, a row in its message's table and a case in that
// message's switch. Without the case, the switch's default skips it.
const ProtoField kModelFields[] = {{kModelGraph, "graph"}};
const ProtoField kGraphFields[] = {
	{kGraphNode, "node"}, {kGraphInitializer, "initializer"}, {kGraphInput, "input"}, {kGraphOutput, "output"}};
const ProtoField kNodeFields[] = {{kNodeInput, "input"},    {kNodeOutput, "output"},       {kNodeName, "name"},
                                  {kNodeOpType, "op_type"}, {kNodeAttribute, "attribute"}, {kNodeDomain, "domain"}};
const ProtoField kAttributeFields[] = {{kAttrName, "name"}, {kAttrF, "f"},           {kAttrI, "i"},      {kAttrS, "s"},
                                       {kAttrT, "t"},       {kAttrFloats, "floats"}, {kAttrInts, "ints"}};
const ProtoField kTensorFields[] = {{kTensorDims, "dims"},
                                    {kTensorDataType, "data_type"},
                                    {kTensorFloatData, "float_data"},
                                    {kTensorInt64Data, "int64_data"},
                                    {kTensorName, "name"},
                                    {kTensorRawData, "raw_data"}};
const ProtoField kValueInfoFields[] = {{kValueName, "name"}};

const ProtoMessage kModelProto{"ModelProto", kModelFields, std::size(kModelFields)};
const ProtoMessage kGraphProto{"GraphProto", kGraphFields, std::size(kGraphFields)};
const ProtoMessage kNodeProto{"NodeProto", kNodeFields, std::size(kNodeFields)};
const ProtoMessage kAttributeProto{"AttributeProto", kAttributeFields, std::size(kAttributeFields)};
const ProtoMessage kTensorProto{"TensorProto", kTensorFields, std::size(kTensorFields)};
const ProtoMessage kValueInfoProto{"ValueInfoProto", kValueInfoFields, std::size(kValueInfoFields)};

// A tensor's raw data, little-endian whatever the machine: assembled byte by byte.
bool RawValues(const ProtoReader& r, const uint8_t* raw, size_t rawSize, size_t count, OnnxTensor& t)
{
	// count is at most kMaxElements here, because TensorValues checks the dims first, so count * 4
	// and count * 8 cannot wrap and match a small rawSize by accident.
	if (t.dataType == OnnxTensor::kFloat && rawSize == count * 4) {
		t.floats.resize(count);
		for (size_t i = 0; i < count; ++i)
			t.floats[i] = LittleEndianF32(raw + 4 * i);
	} else if (t.dataType == OnnxTensor::kInt64 && rawSize == count * 8) {
		t.ints.resize(count);
		// The high half sits at offset 4 and is widened before the shift, since shifting a 32-bit
		// value by 32 is undefined. Eight bytes of FF give -1; 02 followed by seven zeros gives 2.
		for (size_t i = 0; i < count; ++i)
			t.ints[i] = int64_t(uint64_t(LittleEndianU32(raw + 8 * i + 4)) << 32 | LittleEndianU32(raw + 8 * i));
	} else if (t.dataType == OnnxTensor::kFloat || t.dataType == OnnxTensor::kInt64) {
		return r.failMessage("raw_data does not hold one value per element");
	}
	// Types other than float and int64 also end here, with both vectors untouched.
	return true;
}

// The element count its dims give, checked against the data read.
bool TensorValues(const ProtoReader& r, const uint8_t* raw, size_t rawSize, OnnxTensor& t)
{
	// A tensor without dims is a scalar, so the product starts at 1 and one value is expected.
	size_t count = 1;
	for (int64_t d : t.dims) {
		// Dividing the limit tests the product before it is formed. Dims 8192 x 8192 give exactly
		// 2^26 and pass; for 8192 x 8193 the limit divided by 8193 is 8191, less than 8192, so
		// they are refused. A zero dim skips the division and makes the count 0, which is then the
		// number of values the data must hold.
		if (d < 0 || (d > 0 && count > kMaxElements / size_t(d)))
			return r.failMessage("dims are negative or give more than 2^26 values");
		count *= size_t(d);
	}
	// raw stays null unless a raw_data field was read; then the values must have come from
	// float_data or int64_data, and the checks below compare their number with the dims.
	if (raw != nullptr && !RawValues(r, raw, rawSize, count, t))
		return false;
	// Data of another type is left empty: whoever needs it refuses it then.
	if (t.dataType == OnnxTensor::kFloat && t.floats.size() != count)
		return r.failMessage("float_data does not hold one value per element");
	if (t.dataType == OnnxTensor::kInt64 && t.ints.size() != count)
		return r.failMessage("int64_data does not hold one value per element");
	return true;
}

bool Tensor(ProtoReader r, OnnxTensor& t)
{
	// Protobuf fields may come in any order, so raw_data can precede dims and data_type. Only its
	// position is noted in the loop, and TensorValues decodes it once all fields are read.
	const uint8_t* raw = nullptr;
	size_t rawSize = 0;
	while (r.next()) {
		bool ok = true;
		uint64_t v = 0;
		switch (r.field()) {
		case kTensorDims: ok = r.varints(t.dims); break;
		case kTensorDataType:
			ok = r.varint(v);
			t.dataType = int32_t(v);
			break;
		case kTensorFloatData: ok = r.floats(t.floats); break;
		case kTensorInt64Data: ok = r.varints(t.ints); break;
		case kTensorName: ok = r.string(t.name); break;
		case kTensorRawData: ok = r.bytes(raw, rawSize); break;
		default: ok = r.skip();
		}
		if (!ok)
			return false;
	}
	// next() returning false does not by itself mean success: ended() decides whether the message
	// was read to its end. The other message functions finish the same way.
	return r.ended() && TensorValues(r, raw, rawSize, t);
}

bool Attribute(ProtoReader r, OnnxAttribute& a)
{
	while (r.next()) {
		bool ok = true;
		uint64_t v = 0;
		uint32_t bits = 0;
		ProtoReader inner;
		switch (r.field()) {
		case kAttrName: ok = r.string(a.name); break;
		case kAttrF:
			ok = r.fixed32(bits);
			// The 32 bits are the float's own pattern, so they are copied rather than converted:
			// 0x3F800000 becomes 1.0.
			memcpy(&a.f, &bits, sizeof bits);
			break;
		case kAttrI:
			ok = r.varint(v);
			// Protobuf sends a negative int64 as its two's complement in 64 bits, so the cast
			// restores the sign: all bits set gives -1.
			a.i = int64_t(v);
			break;
		case kAttrS: ok = r.string(a.s); break;
		case kAttrT:
			ok = r.message(kTensorProto, inner) && Tensor(inner, a.t);
			// Set only once the nested tensor has parsed and its value count fits its dims.
			a.hasTensor = ok;
			break;
		case kAttrFloats: ok = r.floats(a.floats); break;
		case kAttrInts: ok = r.varints(a.ints); break;
		default: ok = r.skip();
		}
		if (!ok)
			return false;
	}
	return r.ended();
}

bool Node(ProtoReader r, OnnxNode& n)
{
	while (r.next()) {
		bool ok = true;
		ProtoReader inner;
		switch (r.field()) {
		case kNodeInput:
			// An entry is added even for an empty name. ONNX marks an omitted optional input that
			// way, and dropping it would shift the inputs after it.
			n.inputs.emplace_back();
			ok = r.string(n.inputs.back());
			break;
		case kNodeOutput:
			n.outputs.emplace_back();
			ok = r.string(n.outputs.back());
			break;
		case kNodeName: ok = r.string(n.name); break;
		case kNodeOpType: ok = r.string(n.opType); break;
		case kNodeAttribute:
			n.attributes.emplace_back();
			ok = r.message(kAttributeProto, inner) && Attribute(inner, n.attributes.back());
			break;
		case kNodeDomain: ok = r.string(n.domain); break;
		default: ok = r.skip();
		}
		if (!ok)
			return false;
	}
	return r.ended();
}

// ValueInfoProto: only its name.
bool ValueName(ProtoReader r, std::string& name)
{
	while (r.next())
		if (!(r.field() == kValueName ? r.string(name) : r.skip()))
			return false;
	return r.ended();
}

// Nodes, initializers, inputs and outputs are appended in file order. A failure in any nested
// message ends the whole parse, leaving the entries added so far in place.
bool Graph(ProtoReader r, OnnxGraph& g)
{
	while (r.next()) {
		bool ok = true;
		ProtoReader inner;
		switch (r.field()) {
		case kGraphNode:
			g.nodes.emplace_back();
			ok = r.message(kNodeProto, inner) && Node(inner, g.nodes.back());
			break;
		case kGraphInitializer:
			g.initializers.emplace_back();
			ok = r.message(kTensorProto, inner) && Tensor(inner, g.initializers.back());
			break;
		case kGraphInput:
			g.inputs.emplace_back();
			ok = r.message(kValueInfoProto, inner) && ValueName(inner, g.inputs.back());
			break;
		case kGraphOutput:
			g.outputs.emplace_back();
			ok = r.message(kValueInfoProto, inner) && ValueName(inner, g.outputs.back());
			break;
		default: ok = r.skip();
		}
		if (!ok)
			return false;
	}
	return r.ended();
}

} // namespace

// Counts the values held, not the product of dims: a 2 x 3 tensor of another type gives 0.
size_t OnnxTensor::elementCount() const
{
	return dataType == kFloat ? floats.size() : dataType == kInt64 ? ints.size() : 0;
}

// Returns the first match, or null if the node lacks the attribute. The pointer refers into
// attributes, so it is valid only while that vector is unchanged.
const OnnxAttribute* OnnxNode::find(const char* attribute) const
{
	for (const OnnxAttribute& a : attributes)
		if (a.name == attribute)
			return &a;
	return nullptr;
}

bool ParseOnnx(const uint8_t* data, size_t size, OnnxGraph& graph, std::string& error)
{
	// Results are appended while parsing, so a graph used before must be emptied first. After a
	// failure it may be partly filled.
	graph = OnnxGraph();
	error.clear();
	ProtoReader r(data, size, kModelProto, error);
	bool sawGraph = false;
	while (r.next()) {
		ProtoReader inner;
		const bool isGraph = r.field() == kModelGraph;
		if (!(isGraph ? r.message(kGraphProto, inner) && Graph(inner, graph) : r.skip()))
			return false;
		sawGraph = sawGraph || isGraph;
	}
	if (!r.ended())
		return false;
	// The reader found nothing wrong in this case, so the message is set here. A graph without
	// nodes is refused like a missing one.
	if (!sawGraph || graph.nodes.empty()) {
		error = "the ONNX model holds no graph";
		return false;
	}
	return true;
}

} // namespace pmnn
