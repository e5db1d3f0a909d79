// SPDX-License-Identifier: Apache-2.0
#include "AdapterHarness.h"

#include <fstream>
#include <iterator>

namespace kxtest {

// Binary mode keeps the bytes unchanged on platforms that translate line ends. If the file does
// not open, the first iterator already equals the end iterator and the string is empty, so callers
// check for that and not for an error.
std::string ReadBytes(const std::string& path)
{
	std::ifstream f(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

namespace {
NNTensorBufferConfig LoadRecord(const TensorDecl& t, const char* name, int32_t index)
{
	NNTensorBufferConfig r{};
	for (int i = 0; i < 4; ++i)
		r.dims[i] = t.nhwc[i];
	r.attr20 = 4;
	r.attr24 = 1;
	r.name = name;
	r.index = index;
	return r;
}
} // namespace

// Starts from the load record and reorders the last three dims; dims[0] stays N. An (N, H, W, C)
// of 1, 480, 640, 1 becomes 1, 1, 640, 480.
NNTensorBufferConfig CreateRecord(const TensorDecl& t, const char* name, int32_t index)
{
	NNTensorBufferConfig r = LoadRecord(t, name, index);
	r.dims[1] = t.nhwc[3];
	r.dims[2] = t.nhwc[2];
	r.dims[3] = t.nhwc[1];
	return r;
}

LoadRecords::LoadRecords(const char* modelName, const std::string& modelBytes, const std::vector<TensorDecl>& inputs,
                         const std::vector<TensorDecl>& outputs)
	: bytes(modelBytes), name_(modelName)
{
	// All names are stored before the first c_str() is taken: a later push_back could move the
	// strings and leave earlier pointers dangling.
	for (const TensorDecl& t : inputs)
		names_.push_back(t.name);
	for (const TensorDecl& t : outputs)
		names_.push_back(t.name);
	for (size_t i = 0; i < inputs.size(); ++i)
		in.push_back(LoadRecord(inputs[i], names_[i].c_str(), int32_t(i)));
	// Output names follow the input names in names_, while the record index starts again at 0:
	// with one input, output 0 uses names_[1].
	for (size_t i = 0; i < outputs.size(); ++i)
		out.push_back(LoadRecord(outputs[i], names_[inputs.size() + i].c_str(), int32_t(i)));
	// Addresses are taken only once in and out are complete, since growing a vector moves its
	// records. config ends up pointing into this object's own members, so it is valid only as long
	// as the object lives.
	for (auto& r : in)
		inPtr.push_back(&r);
	for (auto& r : out)
		outPtr.push_back(&r);
	config.modelName = name_.c_str();
	config.modelData = bytes.data();
	config.modelSize = int32_t(bytes.size());
	config.tag = KX_NN_MODEL_LOAD_TAG;
	config.attr28 = 1;
	config.attr32 = 2;
	config.inputCount = int32_t(in.size());
	config.outputCount = int32_t(out.size());
	config.inputs = inPtr.data();
	config.outputs = outPtr.data();
}

LoadedSession::LoadedSession(const char* name, const std::string& bytes, const std::vector<TensorDecl>& ins,
                             const std::vector<TensorDecl>& outs)
	: modelName(name)
{
	NNModelManagerConfig managerConfig{};
	managerConfig.attr32 = 1;
	managerConfig.attr40 = 1;
	manager = NNModelManagerCreateWithConfig(&managerConfig);
	{
		// The inner block destroys the records right after the load, so nothing later in the
		// session may depend on them.
		LoadRecords records(name, bytes, ins, outs);
		loadResult = NNModelLoadFromBuffer(manager, &records.config, 1);
	}
	// After a failed load both tensor lists stay empty and ok() is false; input() and output()
	// must not be called then.
	if (loadResult != 0)
		return;
	for (size_t i = 0; i < ins.size(); ++i) {
		NNTensorBufferConfig r = CreateRecord(ins[i], ins[i].name.c_str(), int32_t(i));
		inputs.push_back(NNTensorBufferCreateWithConfig(manager, &r));
	}
	for (size_t i = 0; i < outs.size(); ++i) {
		NNTensorBufferConfig r = CreateRecord(outs[i], outs[i].name.c_str(), int32_t(i));
		outputs.push_back(NNTensorBufferCreateWithConfig(manager, &r));
	}
}

LoadedSession::~LoadedSession()
{
	// Tensors go before the model and the manager they were created from. After a failed load the
	// loops do nothing, but the unload and the destroy still run.
	for (NNTensorBuffer* t : inputs)
		NNTensorBufferDestroy(t);
	for (NNTensorBuffer* t : outputs)
		NNTensorBufferDestroy(t);
	NNModelUnload(manager);
	NNModelManagerDestroy(manager);
}

int LoadedSession::run()
{
	// The model is selected by the same name that its load record carried. The adapter's status is
	// returned unchanged; the tests expect 0.
	return NNModelRun(manager, modelName.c_str(), inputs.data(), int(inputs.size()), outputs.data(),
	                  int(outputs.size()), 1000);
}

} // namespace kxtest
