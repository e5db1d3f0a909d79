// SPDX-License-Identifier: Apache-2.0
// The CPU adapter's model loading with arbitrary container headers and tensor records, then
// tensor creation, a run and the release of everything in the engine's order.
//
// The graph inside the container is always one of the adapter test fixtures': OpenCV's ONNX
// importer, which reads it, crashes on malformed graphs (it is not ours to harden), so the
// fuzzed bytes are everything around the graph.
//
//   flags     byte: bit 0 records as the container declares them (else from the input), bit 1
//             one record field overwritten, bit 2 a run, bit 3 the model handed over twice,
//             bit 4 the graph of tinyPair (else tinyDense), bit 5 header and graph size fields
//             set to the true sizes, bit 6 a quantization section after the graph, bit 7 the
//             graph of tinyMixed (over bit 4)
//   field, value  byte and int32: which record field bit 1 overwrites
//   records   without bit 0: counts (byte % 5 each), then per record a name (byte % 8 letters)
//             and four dims (int16 each)
//   head      with bit 6 its length (uint16) first; container header and tensor records,
//             followed by the fixture's graph
//   section   with bit 6 the rest: what follows the graph (a version-2 file's quantization)
#include "FuzzInput.h"

#include "ModelContainer.h"
#include "inference/NNAdapter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using kxfuzz::FuzzInput;

namespace {

// Runs allocate every tensor; the container's own limit is far above what a fuzz run can hold.
constexpr size_t kMaxRunElements = size_t(1) << 20;

struct Records
{
	std::vector<std::string> names;
	std::vector<NNTensorBufferConfig> in, out;
	std::vector<NNTensorBufferConfig*> inPtr, outPtr;

	void Add(std::vector<NNTensorBufferConfig>& list, const std::string& name, const int32_t dims[4])
	{
		NNTensorBufferConfig r{};
		for (int i = 0; i < 4; ++i)
			r.dims[i] = dims[i];
		r.attr20 = 4;
		r.attr24 = 1;
		r.index = static_cast<int32_t>(list.size());
		names.push_back(name);
		list.push_back(r);
	}

	// Names are pointed to only once every list is complete.
	void Finish()
	{
		size_t k = 0;
		for (auto* list : {&in, &out})
			for (auto& r : *list)
				r.name = names[k++].c_str();
		for (auto& r : in)
			inPtr.push_back(&r);
		for (auto& r : out)
			outPtr.push_back(&r);
	}
};

void FromContainer(const pmnn::ModelContainer& c, Records& r)
{
	for (const auto& t : c.inputs)
		r.Add(r.in, t.name, t.dims);
	for (const auto& t : c.outputs)
		r.Add(r.out, t.name, t.dims);
}

void FromInput(FuzzInput& in, Records& r)
{
	int counts[2] = {in.Byte() % 5, in.Byte() % 5};
	for (int list = 0; list < 2; ++list)
		for (int i = 0; i < counts[list]; ++i) {
			std::string name(in.Byte() % 8, 'a');
			for (char& ch : name)
				ch = static_cast<char>('a' + in.Byte() % 26);
			int32_t dims[4];
			for (int32_t& d : dims)
				d = static_cast<int16_t>(in.U16());
			r.Add(list == 0 ? r.in : r.out, name, dims);
		}
}

void Overwrite(Records& r, uint8_t field, int32_t value)
{
	std::vector<NNTensorBufferConfig*> all;
	for (auto& x : r.in)
		all.push_back(&x);
	for (auto& x : r.out)
		all.push_back(&x);
	if (all.empty())
		return;
	NNTensorBufferConfig& rec = *all[(field >> 3) % all.size()];
	if ((field & 7) < 4)
		rec.dims[field & 3] = value;
	else
		rec.index = value;
}

size_t Elements(const NNTensorBufferConfig& r)
{
	size_t n = 1;
	for (int32_t d : r.dims) {
		if (d < 1 || size_t(d) > kMaxRunElements)
			return 0;
		n *= size_t(d);
	}
	return n;
}

void RunOnce(NNModelManager* manager, const char* name, Records& r, FuzzInput& in)
{
	std::vector<NNTensorBuffer*> inputs, outputs;
	size_t total = 0;
	for (auto* list : {&r.in, &r.out})
		for (auto& rec : *list) {
			size_t n = Elements(rec);
			if (n == 0 || (total += n) > kMaxRunElements)
				return;
		}
	for (auto& rec : r.in)
		inputs.push_back(NNTensorBufferCreateWithConfig(manager, &rec));
	for (auto& rec : r.out)
		outputs.push_back(NNTensorBufferCreateWithConfig(manager, &rec));
	for (size_t i = 0; i < inputs.size(); ++i)
		if (auto* bytes = static_cast<uint8_t*>(NNTensorBufferGetData(inputs[i])))
			for (size_t k = 0, n = Elements(r.in[i]); k < n; ++k)
				bytes[k] = static_cast<uint8_t>(k * 31 + in.Byte());
	NNModelRun(manager, name, inputs.data(), static_cast<int>(inputs.size()), outputs.data(),
	           static_cast<int>(outputs.size()), 1000);
	for (auto* t : inputs)
		NNTensorBufferDestroy(t);
	for (auto* t : outputs)
		NNTensorBufferDestroy(t);
}

std::vector<uint8_t> gGraphs[3];

std::vector<uint8_t> GraphOf(const char* fixture)
{
	std::ifstream in(std::string(KX_FUZZ_FIXTURES) + "/" + fixture, std::ios::binary);
	std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	pmnn::ModelContainer c;
	std::string error;
	if (!pmnn::ParseModelContainer(bytes.data(), bytes.size(), c, error))
		abort();
	return std::vector<uint8_t>(c.graph, c.graph + c.graphSize);
}

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
	for (int i = 0; i < 4; ++i)
		b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The container: the fuzzed head, a fixture's graph and the fuzzed section.
std::vector<uint8_t> Container(uint8_t flags, std::vector<uint8_t> head, const std::vector<uint8_t>& section)
{
	const std::vector<uint8_t>& graph = gGraphs[(flags & 128) ? 2 : (flags >> 4) & 1];
	if ((flags & 32) && head.size() >= 56) {
		PutU32(head, 8, static_cast<uint32_t>(head.size()));
		PutU32(head, 52, static_cast<uint32_t>(graph.size()));
	}
	head.insert(head.end(), graph.begin(), graph.end());
	head.insert(head.end(), section.begin(), section.end());
	return head;
}

// The head and the section of the input's rest.
std::vector<uint8_t> Head(FuzzInput& in, uint8_t flags, std::vector<uint8_t>& section)
{
	if ((flags & 64) == 0)
		return in.Bytes(in.Remaining());
	std::vector<uint8_t> head = in.Bytes(in.U16());
	section = in.Bytes(in.Remaining());
	return head;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	gGraphs[0] = GraphOf("tinyDense.bin");
	gGraphs[1] = GraphOf("tinyPair.bin");
	gGraphs[2] = GraphOf("tinyMixed.bin");
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	FuzzInput in(data, size);
	const uint8_t flags = in.Byte();
	const uint8_t field = in.Byte();
	const int32_t value = in.I32();
	Records records;
	std::string name;
	std::vector<uint8_t> model, section;
	if (flags & 1) {
		std::vector<uint8_t> head = Head(in, flags, section);
		model = Container(flags, std::move(head), section);
		pmnn::ModelContainer c;
		std::string error;
		if (pmnn::ParseModelContainer(model.data(), model.size(), c, error)) {
			FromContainer(c, records);
			name = c.modelName;
		}
	} else {
		FromInput(in, records);
		name = "m";
		std::vector<uint8_t> head = Head(in, flags, section);
		model = Container(flags, std::move(head), section);
	}
	if (flags & 2)
		Overwrite(records, field, value);
	records.Finish();

	NNModelManagerConfig managerConfig{};
	managerConfig.attr32 = 1;
	managerConfig.attr40 = 1;
	NNModelManager* manager = NNModelManagerCreateWithConfig(&managerConfig);
	NNModelLoadConfig configs[2]{};
	for (auto& c : configs) {
		c.modelName = name.c_str();
		c.modelData = model.empty() ? nullptr : model.data();
		c.modelSize = static_cast<int32_t>(model.size());
		c.tag = KX_NN_MODEL_LOAD_TAG;
		c.attr28 = 1;
		c.attr32 = 2;
		c.inputCount = static_cast<int32_t>(records.in.size());
		c.outputCount = static_cast<int32_t>(records.out.size());
		c.inputs = records.inPtr.data();
		c.outputs = records.outPtr.data();
	}
	int loaded = NNModelLoadFromBuffer(manager, configs, (flags & 8) ? 2 : 1);
	if (loaded == 0 && (flags & 4))
		RunOnce(manager, name.c_str(), records, in);
	NNModelUnload(manager);
	NNModelManagerDestroy(manager);
	return 0;
}
