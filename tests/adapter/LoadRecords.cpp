// SPDX-License-Identifier: Apache-2.0
#include "LoadRecords.h"

namespace kxtest {

namespace {

// The record borrows name without copying it, so the caller's string must outlive the record.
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

TensorDecl Decl(const kx::net::Tensor& t)
{
	return {t.name, {t.n, t.h, t.w, t.c}};
}

} // namespace

std::vector<TensorDecl> InputsOf(const kx::net::Geometry& net)
{
	return {Decl(net.input)};
}

std::vector<TensorDecl> OutputsOf(const kx::net::Geometry& net)
{
	std::vector<TensorDecl> outputs;
	for (int32_t i = 0; i < net.outputCount; ++i)
		outputs.push_back(Decl(net.outputs[i]));
	return outputs;
}

NNTensorBufferConfig CreateRecord(const TensorDecl& t, const char* name, int32_t index)
{
	NNTensorBufferConfig r = LoadRecord(t, name, index);
	// Dims start as (N, H, W, C) from LoadRecord and end as (N, C, W, H): (1, 480, 640, 3) becomes
	// (1, 3, 640, 480).
	r.dims[1] = t.nhwc[3];
	r.dims[2] = t.nhwc[2];
	r.dims[3] = t.nhwc[1];
	return r;
}

NNModelManagerConfig ManagerRecord()
{
	NNModelManagerConfig config{};
	config.attr32 = 1;
	config.attr40 = 1;
	return config;
}

LoadRecords::LoadRecords(const char* modelName, const std::string& modelBytes, const std::vector<TensorDecl>& inputs,
                         const std::vector<TensorDecl>& outputs)
	: bytes(modelBytes), name_(modelName)
{
	// All names go in before any c_str() is taken, since growing names_ may move its strings and
	// leave the records' pointers dangling.
	for (const TensorDecl& t : inputs)
		names_.push_back(t.name);
	for (const TensorDecl& t : outputs)
		names_.push_back(t.name);
	for (size_t i = 0; i < inputs.size(); ++i)
		in.push_back(LoadRecord(inputs[i], names_[i].c_str(), int32_t(i)));
	// Output names follow the input names in names_, but the record index starts again at 0: with
	// one input, output 0 uses names_[1].
	for (size_t i = 0; i < outputs.size(); ++i)
		out.push_back(LoadRecord(outputs[i], names_[inputs.size() + i].c_str(), int32_t(i)));
	// Element addresses are taken only once in and out have stopped growing.
	for (auto& r : in)
		inPtr.push_back(&r);
	for (auto& r : out)
		outPtr.push_back(&r);
	// From here config points into this object's own members, so it is valid only while the object
	// lives and they stay unchanged.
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

LoadRecords::LoadRecords(const kx::net::Geometry& net, const std::string& modelBytes)
	: LoadRecords(net.modelName, modelBytes, InputsOf(net), OutputsOf(net))
{}

} // namespace kxtest
