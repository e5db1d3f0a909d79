// SPDX-License-Identifier: Apache-2.0
// Run time of each of the four staged models through the CPU adapter, as the engine calls it:
// the adapter opened with the loader from the vendor root, one run = NNModelRun on filled input
// bytes, with the records the adapter tests use (tests/adapter/LoadRecords.h). Every model
// runs on every backend with 1, 2 and 4 threads (KX_ADAPTER_BACKEND and
// KX_ADAPTER_THREADS set before each manager is made), so one run compares them; pick with
// --benchmark_filter, e.g. 'threads:1/' or '/xnnpack/'. Times are wall-clock (real_time).
// Each runs in float (fp32: the staged file's float graph, KX_ADAPTER_INT8=none) and in 8 bits
// (int8: KX_ADAPTER_INT8=all, the 8-bit version-2 file of KX_INT8_MODELS, by default the build's
// int8/ folder, where models/quantize.py wrote one, else the staged file); OpenCV runs both in
// float. The adapter's table of which networks run in 8 bits on which backend comes from these.
#include "LoadRecords.h"
#include "inference/NNAdapter.h"
#include "inference/NetworkTable.h"
#include "platform/VendorRoot.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Adapter
{
	decltype(&NNModelManagerCreateWithConfig) create = nullptr;
	decltype(&NNModelLoadFromBuffer) load = nullptr;
	decltype(&NNTensorBufferCreateWithConfig) tensor = nullptr;
	decltype(&NNTensorBufferGetData) data = nullptr;
	decltype(&NNModelRun) run = nullptr;
	decltype(&NNTensorBufferDestroy) destroyTensor = nullptr;
	decltype(&NNModelUnload) unload = nullptr;
	decltype(&NNModelManagerDestroy) destroy = nullptr;

	static const Adapter* Get()
	{
		static Adapter a = Open();
		return a.run ? &a : nullptr;
	}

private:
	static Adapter Open()
	{
		Adapter a;
		void* lib = dlopen(kx::platform::VendorPath("/lib64/libPmNNAdapter.so").c_str(), RTLD_NOW);
		if (lib == nullptr)
			return a;
		a.create = reinterpret_cast<decltype(a.create)>(dlsym(lib, "NNModelManagerCreateWithConfig"));
		a.load = reinterpret_cast<decltype(a.load)>(dlsym(lib, "NNModelLoadFromBuffer"));
		a.tensor = reinterpret_cast<decltype(a.tensor)>(dlsym(lib, "NNTensorBufferCreateWithConfig"));
		a.data = reinterpret_cast<decltype(a.data)>(dlsym(lib, "NNTensorBufferGetData"));
		a.destroyTensor = reinterpret_cast<decltype(a.destroyTensor)>(dlsym(lib, "NNTensorBufferDestroy"));
		a.unload = reinterpret_cast<decltype(a.unload)>(dlsym(lib, "NNModelUnload"));
		a.destroy = reinterpret_cast<decltype(a.destroy)>(dlsym(lib, "NNModelManagerDestroy"));
		if (a.create && a.load && a.tensor && a.data && a.destroyTensor && a.unload && a.destroy)
			a.run = reinterpret_cast<decltype(a.run)>(dlsym(lib, "NNModelRun"));
		return a;
	}
};

// The tensors of one run, released in the engine's order.
struct Tensors
{
	const Adapter& a;
	NNTensorBuffer* input = nullptr;
	std::vector<NNTensorBuffer*> outputs;

	Tensors(const Adapter& adapter, NNModelManager* manager, const kx::net::Geometry& net) : a(adapter)
	{
		const auto ins = kxtest::InputsOf(net), outs = kxtest::OutputsOf(net);
		NNTensorBufferConfig r = kxtest::CreateRecord(ins[0], ins[0].name.c_str(), 0);
		input = a.tensor(manager, &r);
		for (size_t i = 0; i < outs.size(); ++i) {
			r = kxtest::CreateRecord(outs[i], outs[i].name.c_str(), int32_t(i));
			outputs.push_back(a.tensor(manager, &r));
		}
	}
	~Tensors()
	{
		a.destroyTensor(input);
		for (NNTensorBuffer* t : outputs)
			a.destroyTensor(t);
	}
	int run(NNModelManager* manager, const char* model)
	{
		return a.run(manager, model, &input, 1, outputs.data(), int(outputs.size()), 1000);
	}
};

void RunLoaded(benchmark::State& state, const Adapter& a, NNModelManager* manager, const kx::net::Geometry& net)
{
	Tensors t(a, manager, net);
	auto* bytesIn = static_cast<uint8_t*>(a.data(t.input));
	for (size_t i = 0; i < size_t(net.input.Elements()); ++i)
		bytesIn[i] = uint8_t((i * 2654435761u) >> 24);
	// One untimed run: first-run costs (thread start, kernel selection) are not what a frame pays.
	if (t.run(manager, net.modelName) != 0)
		state.SkipWithError("run failed");
	for (auto _ : state)
		if (t.run(manager, net.modelName) != 0) {
			state.SkipWithError("run failed");
			break;
		}
}

// The staged file, or for int8 the 8-bit file of KX_INT8_MODELS where there is one.
std::string ModelPath(const kx::net::Geometry& net, bool int8)
{
	const char* folder = getenv("KX_INT8_MODELS");
	const std::string other =
		std::string(folder != nullptr && *folder != '\0' ? folder : KX_INT8_MODELS) + "/" + net.FileName();
	return int8 && std::ifstream(other).good() ? other : kx::platform::VendorPath(net.file);
}

void RunModel(benchmark::State& state, const kx::net::Geometry& net, const char* backend, int threads, bool int8)
{
	const Adapter* a = Adapter::Get();
	setenv("KX_ADAPTER_BACKEND", backend, 1);
	setenv("KX_ADAPTER_THREADS", std::to_string(threads).c_str(), 1);
	setenv("KX_ADAPTER_INT8", int8 ? "all" : "none", 1);
	std::ifstream f(ModelPath(net, int8), std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
	if (a == nullptr || bytes.empty()) {
		state.SkipWithError("adapter or model file not staged");
		return;
	}
	const NNModelManagerConfig mc = kxtest::ManagerRecord();
	NNModelManager* manager = a->create(&mc);
	if (manager == nullptr) {
		state.SkipWithError("backend not available");
		return;
	}
	kxtest::LoadRecords records(net, bytes);
	if (a->load(manager, &records.config, 1) != 0)
		state.SkipWithError("model refused");
	else
		RunLoaded(state, *a, manager, net);
	a->unload(manager);
	a->destroy(manager);
}

int RegisterAll()
{
	for (const kx::net::Geometry* net : kx::net::kNetworks)
		for (const char* backend : {"xnnpack", "onednn", "opencv"})
			for (bool int8 : {false, true})
				for (int threads : {1, 2, 4})
					benchmark::RegisterBenchmark((std::string("BM_") + net->modelName + "/" + backend
					                              + (int8 ? "/int8" : "/fp32") + "/threads:" + std::to_string(threads))
					                                 .c_str(),
					                             [net, backend, threads, int8](benchmark::State& s) {
													 RunModel(s, *net, backend, threads, int8);
												 })
						->Unit(benchmark::kMillisecond)
						->UseRealTime();
	return 0;
}

const int kRegistered = RegisterAll();

} // namespace
