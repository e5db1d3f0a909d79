// SPDX-License-Identifier: Apache-2.0
#include "ModelContainer.h"

#include "LittleEndian.h"

#include <cmath>
#include <cstring>

namespace pmnn {

namespace {

// Decodes a model container in one pass: the fixed header, one record per tensor, then the bounds
// of the graph and, in version 2, the quantization section behind it. ParseModelContainer checks
// the header size and buffer size before it reads a record, because ReadTensor and ReadName index
// their fields without knowing where the buffer ends. The graph is not copied: the result points
// into the caller's bytes, which must stay alive while it is used. A failure can leave the result
// partly filled.
constexpr size_t kFixedHeader = 56;
// 32 name bytes, four dimensions from byte 32, the scale at 48 and the offset at 52.
constexpr size_t kTensorRecord = 56;
constexpr size_t kNameBytes = 32;
constexpr int32_t kMaxDim = 1 << 16;
// Loading runs the graph once on a zero input of the declared shape: at 2^28 elements a file
// made the adapter take over 3 GB (found by fuzzing). The engine's largest tensor has 307,200.
constexpr size_t kMaxElements = size_t(1) << 24;

// A fixed field holding a NUL-terminated, non-empty name.
bool ReadName(const uint8_t* p, std::string& name)
{
	// The search stops at the field's end, so a name that fills all 32 bytes without a NUL is
	// refused instead of running on into the next field.
	const void* end = memchr(p, 0, kNameBytes);
	if (end == nullptr || end == p)
		return false;
	name.assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(end) - p);
	return true;
}

bool ReadTensor(const uint8_t* p, TensorDecl& t, std::string& error)
{
	if (!ReadName(p, t.name)) {
		error = "tensor record without a name";
		return false;
	}
	for (int i = 0; i < 4; ++i) {
		t.dims[i] = LittleEndianI32(p + kNameBytes + 4 * i);
		if (t.dims[i] < 1 || t.dims[i] > kMaxDim) {
			error = "tensor " + t.name + " has an invalid dimension";
			return false;
		}
	}
	size_t elements = 1;
	for (int32_t d : t.dims) {
		elements *= size_t(d);
		// Checked after each factor, not once at the end: the product is at most 2^24 before a
		// multiplication by at most 2^16, so it stays within 2^40 and cannot wrap a 64-bit size_t.
		if (elements > kMaxElements) {
			error = "tensor " + t.name + " is too large";
			return false;
		}
	}
	t.scale = LittleEndianF32(p + kNameBytes + 16);
	t.offset = LittleEndianI32(p + kNameBytes + 20);
	// A NaN would pass the comparison with zero; isfinite is what refuses it.
	if (!std::isfinite(t.scale) || t.scale <= 0.0f) {
		error = "tensor " + t.name + " has an invalid scale";
		return false;
	}
	return true;
}

} // namespace

size_t TensorDecl::elementCount() const
{
	// Multiplies without an overflow check and relies on the limit ReadTensor enforces. A
	// default-constructed declaration has zero dimensions and so counts 0.
	size_t n = 1;
	for (int32_t d : dims)
		n *= static_cast<size_t>(d);
	return n;
}

bool ParseModelContainer(const uint8_t* data, size_t size, ModelContainer& out, std::string& error)
{
	if (data == nullptr || size < kFixedHeader) {
		error = "model buffer is shorter than the container header";
		return false;
	}
	if (memcmp(data, "KXNN", 4) != 0) {
		error = "model buffer is not a KXNN container (wrong magic)";
		return false;
	}
	out.version = LittleEndianU32(data + 4);
	if (out.version != ModelContainer::kFloatVersion && out.version != ModelContainer::kQuantizedVersion) {
		error = "unsupported container version " + std::to_string(out.version);
		return false;
	}
	uint32_t headerSize = LittleEndianU32(data + 8);
	uint32_t inputCount = LittleEndianU32(data + 44);
	uint32_t outputCount = LittleEndianU32(data + 48);
	uint32_t graphSize = LittleEndianU32(data + 52);
	if (!ReadName(data + 12, out.modelName)) {
		error = "container without a model name";
		return false;
	}
	if (inputCount != 1 || outputCount < 1 || outputCount > ModelContainer::kMaxOutputs) {
		error = "container must have one input and one to three outputs";
		return false;
	}
	// One input and two outputs give 56 + 56 * 3 = 224 bytes. The counts are bounded just above,
	// so the sum stays small.
	size_t expectedHeader = kFixedHeader + kTensorRecord * (inputCount + outputCount);
	if (headerSize != expectedHeader) {
		error = "container header size does not match its tensor count";
		return false;
	}
	// Version 1 ends with the graph; version 2 has its quantization section after it.
	const bool sectionFollows = out.version == ModelContainer::kQuantizedVersion;
	// The order matters: size is compared with headerSize before the unsigned subtractions, which
	// would otherwise wrap to a huge value for a short buffer.
	if (graphSize == 0 || size < headerSize || size - headerSize < graphSize
	    || (!sectionFollows && size - headerSize != graphSize)) {
		error = "model buffer size does not match the container (truncated or padded)";
		return false;
	}
	out.inputs.assign(inputCount, TensorDecl());
	out.outputs.assign(outputCount, TensorDecl());
	for (uint32_t i = 0; i < inputCount + outputCount; ++i) {
		TensorDecl& t = i < inputCount ? out.inputs[i] : out.outputs[i - inputCount];
		if (!ReadTensor(data + kFixedHeader + kTensorRecord * i, t, error))
			return false;
	}
	out.graph = data + headerSize;
	out.graphSize = graphSize;
	// The section parser gets exactly the bytes after the graph, possibly none.
	return !sectionFollows || ParseQuantSection(out.graph + graphSize, size - headerSize - graphSize, out.quant, error);
}

} // namespace pmnn
