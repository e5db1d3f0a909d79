// SPDX-License-Identifier: Apache-2.0
// A protobuf wire-format reader for the few ONNX messages the backends need. Every length is
// checked against the bytes left, so foreign or truncated bytes are an error, never a read past
// the end.
#include "OnnxGraph.h"

#include <cstring>

namespace pmnn {

namespace {

constexpr size_t kMaxElements = size_t(1) << 26;

class Reader
{
public:
	Reader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}

	bool done() const { return p_ == end_; }

	bool varint(uint64_t& v)
	{
		v = 0;
		for (int shift = 0; shift < 64; shift += 7) {
			if (p_ == end_)
				return false;
			uint8_t b = *p_++;
			v |= uint64_t(b & 0x7f) << shift;
			if ((b & 0x80) == 0)
				return true;
		}
		return false;
	}

	// A field's key; wire types 3 and 4 (groups) are not used by ONNX.
	bool key(uint32_t& field, uint32_t& wire)
	{
		uint64_t k;
		if (!varint(k) || (k >> 3) == 0 || (k >> 3) > 0x1fffffff)
			return false;
		field = uint32_t(k >> 3);
		wire = uint32_t(k & 7);
		return wire == 0 || wire == 1 || wire == 2 || wire == 5;
	}

	bool bytes(const uint8_t*& data, size_t& size)
	{
		uint64_t n;
		if (!varint(n) || n > uint64_t(end_ - p_))
			return false;
		data = p_;
		size = size_t(n);
		p_ += n;
		return true;
	}

	bool fixed32(uint32_t& v)
	{
		if (end_ - p_ < 4)
			return false;
		v = uint32_t(p_[0]) | uint32_t(p_[1]) << 8 | uint32_t(p_[2]) << 16 | uint32_t(p_[3]) << 24;
		p_ += 4;
		return true;
	}

	bool skip(uint32_t wire)
	{
		uint64_t v = 0;
		const uint8_t* d;
		size_t n;
		switch (wire) {
		case 0: return varint(v);
		case 1: if (end_ - p_ < 8) return false; p_ += 8; return true;
		case 2: return bytes(d, n);
		case 5: { uint32_t f; return fixed32(f); }
		default: return false;
		}
	}

private:
	const uint8_t* p_;
	const uint8_t* end_;
};

float FloatFromBits(uint32_t bits)
{
	float f;
	memcpy(&f, &bits, sizeof f);
	return f;
}

bool String(Reader& r, uint32_t wire, std::string& s)
{
	const uint8_t* d;
	size_t n;
	if (wire != 2 || !r.bytes(d, n))
		return false;
	s.assign(reinterpret_cast<const char*>(d), n);
	return true;
}

bool Message(Reader& r, uint32_t wire, Reader& inner)
{
	const uint8_t* d;
	size_t n;
	if (wire != 2 || !r.bytes(d, n))
		return false;
	inner = Reader(d, n);
	return true;
}

// A repeated varint field, packed or not.
bool Varints(Reader& r, uint32_t wire, std::vector<int64_t>& out)
{
	uint64_t v;
	if (wire == 0) {
		if (!r.varint(v))
			return false;
		out.push_back(int64_t(v));
		return true;
	}
	Reader packed(nullptr, 0);
	if (!Message(r, wire, packed))
		return false;
	while (!packed.done()) {
		if (!packed.varint(v) || out.size() >= kMaxElements)
			return false;
		out.push_back(int64_t(v));
	}
	return true;
}

// A repeated float field, packed or not.
bool Floats(Reader& r, uint32_t wire, std::vector<float>& out)
{
	uint32_t bits;
	if (wire == 5) {
		if (!r.fixed32(bits))
			return false;
		out.push_back(FloatFromBits(bits));
		return true;
	}
	Reader packed(nullptr, 0);
	if (!Message(r, wire, packed))
		return false;
	while (!packed.done()) {
		if (!packed.fixed32(bits) || out.size() >= kMaxElements)
			return false;
		out.push_back(FloatFromBits(bits));
	}
	return true;
}

bool Tensor(Reader r, OnnxTensor& t)
{
	const uint8_t* raw = nullptr;
	size_t rawSize = 0;
	while (!r.done()) {
		uint32_t field, wire;
		if (!r.key(field, wire))
			return false;
		bool ok = true;
		uint64_t v = 0;
		switch (field) {
		case 1: ok = Varints(r, wire, t.dims); break;
		case 2: ok = wire == 0 && r.varint(v); t.dataType = int32_t(v); break;
		case 4: ok = Floats(r, wire, t.floats); break;
		case 7: ok = Varints(r, wire, t.ints); break;
		case 8: ok = String(r, wire, t.name); break;
		case 9: ok = wire == 2 && r.bytes(raw, rawSize); break;
		default: ok = r.skip(wire);
		}
		if (!ok)
			return false;
	}
	size_t count = 1;
	for (int64_t d : t.dims) {
		if (d < 0 || (d > 0 && count > kMaxElements / size_t(d)))
			return false;
		count *= size_t(d);
	}
	if (raw != nullptr) {
		// Raw data is little-endian whatever the machine: assembled byte by byte.
		if (t.dataType == OnnxTensor::kFloat && rawSize == count * 4) {
			t.floats.resize(count);
			for (size_t i = 0; i < count; ++i) {
				const uint8_t* b = raw + 4 * i;
				t.floats[i] = FloatFromBits(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
			}
		} else if (t.dataType == OnnxTensor::kInt64 && rawSize == count * 8) {
			t.ints.resize(count);
			for (size_t i = 0; i < count; ++i) {
				uint64_t u = 0;
				for (int k = 7; k >= 0; --k)
					u = u << 8 | raw[8 * i + size_t(k)];
				t.ints[i] = int64_t(u);
			}
		} else if (t.dataType == OnnxTensor::kFloat || t.dataType == OnnxTensor::kInt64) {
			return false;
		}
	}
	// Data of another type is left empty: whoever needs it refuses it then.
	if (t.dataType == OnnxTensor::kFloat && t.floats.size() != count)
		return false;
	if (t.dataType == OnnxTensor::kInt64 && t.ints.size() != count)
		return false;
	return true;
}

bool Attribute(Reader r, OnnxAttribute& a)
{
	while (!r.done()) {
		uint32_t field = 0, wire = 0, bits = 0;
		if (!r.key(field, wire))
			return false;
		bool ok = true;
		uint64_t v = 0;
		Reader inner(nullptr, 0);
		switch (field) {
		case 1: ok = String(r, wire, a.name); break;
		case 2: ok = wire == 5 && r.fixed32(bits); a.f = FloatFromBits(bits); break;
		case 3: ok = wire == 0 && r.varint(v); a.i = int64_t(v); break;
		case 4: ok = String(r, wire, a.s); break;
		case 5: ok = Message(r, wire, inner) && Tensor(inner, a.t); a.hasTensor = ok; break;
		case 7: ok = Floats(r, wire, a.floats); break;
		case 8: ok = Varints(r, wire, a.ints); break;
		default: ok = r.skip(wire);
		}
		if (!ok)
			return false;
	}
	return true;
}

bool Node(Reader r, OnnxNode& n)
{
	while (!r.done()) {
		uint32_t field, wire;
		if (!r.key(field, wire))
			return false;
		bool ok = true;
		Reader inner(nullptr, 0);
		switch (field) {
		case 1: n.inputs.emplace_back(); ok = String(r, wire, n.inputs.back()); break;
		case 2: n.outputs.emplace_back(); ok = String(r, wire, n.outputs.back()); break;
		case 3: ok = String(r, wire, n.name); break;
		case 4: ok = String(r, wire, n.opType); break;
		case 5:
			n.attributes.emplace_back();
			ok = Message(r, wire, inner) && Attribute(inner, n.attributes.back());
			break;
		case 7: ok = String(r, wire, n.domain); break;
		default: ok = r.skip(wire);
		}
		if (!ok)
			return false;
	}
	return true;
}

// ValueInfoProto: only its name.
bool ValueName(Reader r, std::string& name)
{
	while (!r.done()) {
		uint32_t field, wire;
		if (!r.key(field, wire))
			return false;
		if (!(field == 1 ? String(r, wire, name) : r.skip(wire)))
			return false;
	}
	return true;
}

bool Graph(Reader r, OnnxGraph& g)
{
	while (!r.done()) {
		uint32_t field, wire;
		if (!r.key(field, wire))
			return false;
		bool ok = true;
		Reader inner(nullptr, 0);
		switch (field) {
		case 1: g.nodes.emplace_back(); ok = Message(r, wire, inner) && Node(inner, g.nodes.back()); break;
		case 5:
			g.initializers.emplace_back();
			ok = Message(r, wire, inner) && Tensor(inner, g.initializers.back());
			break;
		case 11: g.inputs.emplace_back(); ok = Message(r, wire, inner) && ValueName(inner, g.inputs.back()); break;
		case 12: g.outputs.emplace_back(); ok = Message(r, wire, inner) && ValueName(inner, g.outputs.back()); break;
		default: ok = r.skip(wire);
		}
		if (!ok)
			return false;
	}
	return true;
}

} // namespace

size_t OnnxTensor::elementCount() const
{
	return dataType == kFloat ? floats.size() : dataType == kInt64 ? ints.size() : 0;
}

const OnnxAttribute* OnnxNode::find(const char* attribute) const
{
	for (const OnnxAttribute& a : attributes)
		if (a.name == attribute)
			return &a;
	return nullptr;
}

bool ParseOnnx(const uint8_t* data, size_t size, OnnxGraph& graph, std::string& error)
{
	graph = OnnxGraph();
	Reader r(data, size);
	bool sawGraph = false;
	while (!r.done()) {
		uint32_t field, wire;
		Reader inner(nullptr, 0);
		if (!r.key(field, wire) || !(field == 7 ? Message(r, wire, inner) && Graph(inner, graph) : r.skip(wire))) {
			error = "the ONNX graph cannot be read";
			return false;
		}
		sawGraph = sawGraph || field == 7;
	}
	if (!sawGraph || graph.nodes.empty()) {
		error = "the ONNX model holds no graph";
		return false;
	}
	return true;
}

} // namespace pmnn
