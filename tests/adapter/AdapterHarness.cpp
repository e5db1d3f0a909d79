// SPDX-License-Identifier: Apache-2.0
#include "AdapterHarness.h"

#include <fstream>
#include <iterator>

namespace kxtest {

std::string ReadBytes(const std::string& path)
{
	std::ifstream f(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string StagedBytes(const kx::net::Geometry& net)
{
	return ReadBytes(std::string(KX_STAGED_MODELS) + "/" + net.FileName());
}

LoadedSession::LoadedSession(const char* name, const std::string& bytes, const std::vector<TensorDecl>& ins,
                             const std::vector<TensorDecl>& outs)
	: modelName(name)
{
	const NNModelManagerConfig managerConfig = ManagerRecord();
	manager = NNModelManagerCreateWithConfig(&managerConfig);
	{
		LoadRecords records(name, bytes, ins, outs);
		loadResult = NNModelLoadFromBuffer(manager, &records.config, 1);
	}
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

LoadedSession::LoadedSession(const kx::net::Geometry& net, const std::string& bytes)
	: LoadedSession(net.modelName, bytes, InputsOf(net), OutputsOf(net))
{
}

LoadedSession::~LoadedSession()
{
	for (NNTensorBuffer* t : inputs)
		NNTensorBufferDestroy(t);
	for (NNTensorBuffer* t : outputs)
		NNTensorBufferDestroy(t);
	NNModelUnload(manager);
	NNModelManagerDestroy(manager);
}

int LoadedSession::run()
{
	return NNModelRun(manager, modelName.c_str(), inputs.data(), int(inputs.size()), outputs.data(),
	                  int(outputs.size()), 1000);
}

} // namespace kxtest
