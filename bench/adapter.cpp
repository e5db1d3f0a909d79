// SPDX-License-Identifier: Apache-2.0
// Run time of each of the four staged models through the CPU adapter, as the engine calls it:
// the adapter opened with the loader from the vendor root, one run = NNModelRun on filled input
// bytes. Every model runs on every backend with 1, 2 and 4 threads (KX_ADAPTER_BACKEND and
// KX_ADAPTER_THREADS set before each manager is made), so one run compares them; pick with
// --benchmark_filter, e.g. 'threads:1/' or '/xnnpack/'. Times are wall-clock (real_time).
#include "inference/NNAdapter.h"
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

struct Layer
{
	const char* name;
	int32_t nhwc[4];
};

struct Model
{
	const char* name;
	const char* file;
	Layer input;
	std::vector<Layer> outputs;
};

NNTensorBufferConfig Record(const Layer& l, int32_t index, bool loadOrder)
{
	NNTensorBufferConfig r{};
	r.dims[0] = l.nhwc[0];
	r.dims[1] = loadOrder ? l.nhwc[1] : l.nhwc[3];
	r.dims[2] = l.nhwc[2];
	r.dims[3] = loadOrder ? l.nhwc[3] : l.nhwc[1];
	r.attr20 = 4;
	r.attr24 = 1;
	r.name = l.name;
	r.index = index;
	return r;
}

void RunModel(benchmark::State& state, const Model& m, const char* backend, int threads)
{
	const Adapter* a = Adapter::Get();
	setenv("KX_ADAPTER_BACKEND", backend, 1);
	setenv("KX_ADAPTER_THREADS", std::to_string(threads).c_str(), 1);
	std::ifstream f(kx::platform::VendorPath("/etc/KXscanCode/") + m.file, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
	if (a == nullptr || bytes.empty()) {
		state.SkipWithError("adapter or model file not staged");
		return;
	}
	NNModelManagerConfig mc{};
	mc.attr32 = 1;
	mc.attr40 = 1;
	NNModelManager* manager = a->create(&mc);
	if (manager == nullptr) {
		state.SkipWithError("backend not available");
		return;
	}
	std::vector<NNTensorBufferConfig> records{Record(m.input, 0, true)};
	for (size_t i = 0; i < m.outputs.size(); ++i)
		records.push_back(Record(m.outputs[i], int32_t(i), true));
	NNTensorBufferConfig* in[1] = {&records[0]};
	std::vector<NNTensorBufferConfig*> out;
	for (size_t i = 1; i < records.size(); ++i)
		out.push_back(&records[i]);
	NNModelLoadConfig lc{};
	lc.modelName = m.name;
	lc.modelData = bytes.data();
	lc.modelSize = int32_t(bytes.size());
	lc.tag = KX_NN_MODEL_LOAD_TAG;
	lc.attr28 = 1;
	lc.attr32 = 2;
	lc.inputCount = 1;
	lc.outputCount = int32_t(out.size());
	lc.inputs = in;
	lc.outputs = out.data();
	if (a->load(manager, &lc, 1) != 0) {
		state.SkipWithError("model refused");
		a->destroy(manager);
		return;
	}
	NNTensorBufferConfig r = Record(m.input, 0, false);
	NNTensorBuffer* input = a->tensor(manager, &r);
	std::vector<NNTensorBuffer*> outputs;
	for (size_t i = 0; i < m.outputs.size(); ++i) {
		r = Record(m.outputs[i], int32_t(i), false);
		outputs.push_back(a->tensor(manager, &r));
	}
	auto* bytesIn = static_cast<uint8_t*>(a->data(input));
	size_t n = size_t(m.input.nhwc[1]) * m.input.nhwc[2];
	for (size_t i = 0; i < n; ++i)
		bytesIn[i] = uint8_t((i * 2654435761u) >> 24);
	// One untimed run: first-run costs (thread start, kernel selection) are not what a frame pays.
	if (a->run(manager, m.name, &input, 1, outputs.data(), int(outputs.size()), 1000) != 0)
		state.SkipWithError("run failed");
	for (auto _ : state)
		if (a->run(manager, m.name, &input, 1, outputs.data(), int(outputs.size()), 1000) != 0) {
			state.SkipWithError("run failed");
			break;
		}
	a->destroyTensor(input);
	for (NNTensorBuffer* t : outputs)
		a->destroyTensor(t);
	a->unload(manager);
	a->destroy(manager);
}

const Model kDetect{"codeDetect", "codeDetect_quantized.bin", {"inputs", {1, 480, 640, 1}},
                    {{"outputs", {1, 60, 80, 6}}, {"_233", {1, 30, 40, 6}}, {"_247", {1, 15, 20, 6}}}};
const Model kResolution{"superResolution", "codeResolution_quantized.bin", {"input_1", {1, 96, 96, 1}},
                        {{"_29", {1, 192, 192, 1}}}};
const Model kCodeClass{"codeClassity", "regionClassify_quantized.bin", {"inputs", {1, 96, 96, 1}},
                       {{"outputs", {1, 1, 1, 6}}}};
const Model kGraphClass{"graphClassity", "graphClassify_quantized.bin", {"inputs", {1, 224, 224, 1}},
                        {{"outputs", {1, 1, 1, 2}}}};

const Model* const kModels[] = {&kDetect, &kResolution, &kCodeClass, &kGraphClass};

int RegisterAll()
{
	for (const Model* m : kModels)
		for (const char* backend : {"xnnpack", "onednn", "opencv"})
			for (int threads : {1, 2, 4})
				benchmark::RegisterBenchmark(
					(std::string("BM_") + m->name + "/" + backend + "/threads:" + std::to_string(threads)).c_str(),
					[m, backend, threads](benchmark::State& s) { RunModel(s, *m, backend, threads); })
					->Unit(benchmark::kMillisecond)
					->UseRealTime();
	return 0;
}

const int kRegistered = RegisterAll();

} // namespace
