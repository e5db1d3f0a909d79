// SPDX-License-Identifier: Apache-2.0
#include "testadapter/TestAdapter.h"

#include "foundation/Sha256.h"

#include <algorithm>
#include <dlfcn.h>
#include <fstream>
#include <limits.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// Keeps one process-wide State behind a mutex, holding the scripts that tests set, the records of
// calls made and the adapter objects still alive. A caller creates a manager, loads models into it
// by name, creates tensors and runs a model by that name; each exported C function takes the lock,
// consults the scripts and appends a Call, even when it refuses. Handles are plain addresses that
// also serve as map keys, so a handle is looked up before it is followed, and a stale one yields a
// refusal.
struct NNModelManager
{
	std::set<std::string> models;
};

struct NNTensorBuffer
{
	NNModelManager* manager;
	std::vector<uint8_t> bytes;
};

namespace kxtest::adapter {
namespace {

// 67108864 bytes. The cap also keeps the product in TensorBytes within int64_t: a running product
// of at most 2^26 times a dimension below 2^31 stays under 2^57.
constexpr int64_t kMaxTensorBytes = int64_t(64) << 20;

// n is the period and runs the count so far: with n = 3 the 3rd, 6th and 9th runs give result.
// FailRun starts the count again from 0.
struct RunFailure
{
	int n = 0;
	int result = -1;
	int runs = 0;
};

// Everything after lock is read and written only while lock is held. The two object maps own what
// they hold, so erasing an entry frees the manager or tensor.
struct State
{
	std::mutex lock;
	std::vector<Call> calls;
	std::map<NNModelManager*, std::unique_ptr<NNModelManager>> managers;
	std::map<NNTensorBuffer*, std::unique_ptr<NNTensorBuffer>> tensors;
	// Keyed by model name and output index, and looked up by that exact pair; the fallback entry
	// that Scripted offers does not exist here.
	std::map<std::pair<std::string, int>, std::vector<uint8_t>> outputs;
	std::map<std::string, OutputFunction> outputFunctions;
	std::map<std::string, int> refused;
	std::map<std::string, RunFailure> runFailures;
	std::set<std::string> failingLayers;
	bool acceptEmpty = false;
	bool wholeModels = false;
	bool failManagers = false;
};

State& state()
{
	static State* s = new State; // outlives every static destructor that may still call in
	return *s;
}

const char* const kModelFiles[] = {"codeDetect_quantized.bin", "codeResolution_quantized.bin",
                                   "regionClassify_quantized.bin", "graphClassify_quantized.bin"};

// The comparison covers the full length, so one byte missing or one byte extra fails it. It does
// not tie the bytes to a model name: the content of one listed file passes under another model's
// name.
[[maybe_unused]] bool IsWholeModel(const std::vector<uint8_t>& bytes)
{
	for (const char* file : kModelFiles)
		if (std::string(bytes.begin(), bytes.end()) == ModelFileBytes(file))
			return true;
	return false;
}

[[maybe_unused]] std::string Text(const char* s)
{
	return s ? s : "";
}

// A null config gives a default record with an empty name, so that a refused call can still be
// recorded.
[[maybe_unused]] TensorRecord CopyTensorRecord(const NNTensorBufferConfig* config)
{
	TensorRecord record;
	if (config) {
		record.raw = *config;
		record.name = Text(config->name);
	}
	return record;
}

[[maybe_unused]] std::vector<TensorRecord> CopyTensorRecords(NNTensorBufferConfig* const* records, int count)
{
	std::vector<TensorRecord> copies;
	// A null array or a count of zero or less gives no copies; the pointer is tested before the
	// first element is read.
	for (int i = 0; records && i < count; ++i)
		copies.push_back(CopyTensorRecord(records[i]));
	return copies;
}

[[maybe_unused]] LoadRecord CopyLoadRecord(const NNModelLoadConfig& config)
{
	LoadRecord record;
	record.raw = config;
	record.modelName = Text(config.modelName);
	// With null data or size 0 modelBytes stays empty, which is what NNModelLoadFromBuffer tests
	// when it turns away empty models.
	if (config.modelData && config.modelSize > 0) {
		auto* bytes = static_cast<const uint8_t*>(config.modelData);
		record.modelBytes.assign(bytes, bytes + config.modelSize);
	}
	record.inputs = CopyTensorRecords(config.inputs, config.inputCount);
	record.outputs = CopyTensorRecords(config.outputs, config.outputCount);
	return record;
}

// One byte per element, so dimensions 2, 3 and 4 with the rest 1 give 24. A result of 0 means the
// tensor cannot be made: a dimension is zero or negative, or the product passes the cap.
[[maybe_unused]] int64_t TensorBytes(const NNTensorBufferConfig& config)
{
	int64_t n = 1;
	for (int32_t d : config.dims) {
		if (d <= 0)
			return 0;
		n *= d;
		// Tested after each factor, not once at the end, since the product of several large
		// dimensions could overflow before the loop finishes.
		if (n > kMaxTensorBytes)
			return 0;
	}
	return n;
}

// An entry for the model itself wins over the general one stored under the empty name; null means
// neither exists. The pointer leads into the map, so use it only while the lock is held.
template <typename Map>
[[maybe_unused]] const typename Map::mapped_type* Scripted(const Map& map, const std::string& model)
{
	auto it = map.find(model);
	if (it == map.end())
		it = map.find("");
	return it == map.end() ? nullptr : &it->second;
}

// Only the address is compared, so a destroyed or made-up pointer is never followed. An address
// that the allocator has given to a newer tensor counts as live again.
[[maybe_unused]] NNTensorBuffer* LiveTensor(State& s, NNTensorBuffer* tensor)
{
	return s.tensors.count(tensor) ? tensor : nullptr;
}

[[maybe_unused]] bool Runnable(State& s, NNModelManager* manager, const std::string& model, NNTensorBuffer** inputs,
                               int inputCount, NNTensorBuffer** outputs, int outputCount)
{
	// The manager must be found in the map before its models are read, so the order of the two
	// tests matters.
	if (!s.managers.count(manager) || !manager->models.count(model))
		return false;
	// At least one input is required because NNModelRun copies inputs[0]. A run without outputs is
	// allowed, and then outputs may be null.
	if (inputCount < 1 || inputCount > 16 || !inputs || outputCount < 0 || outputCount > 16
	    || (outputCount > 0 && !outputs))
		return false;
	for (int i = 0; i < inputCount; ++i)
		if (!LiveTensor(s, inputs[i]))
			return false;
	for (int i = 0; i < outputCount; ++i)
		if (!LiveTensor(s, outputs[i]))
			return false;
	return true;
}

} // namespace

// Managers and tensors are freed here whether or not a caller still holds them; later calls with
// those handles fail the map lookups.
void Reset()
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	s.calls.clear();
	s.managers.clear();
	s.tensors.clear();
	s.outputs.clear();
	s.outputFunctions.clear();
	s.refused.clear();
	s.runFailures.clear();
	s.failingLayers.clear();
	s.acceptEmpty = false;
	s.wholeModels = false;
	s.failManagers = false;
}

// Returns a copy made under the lock, so the caller can walk it while other threads add calls.
std::vector<Call> Calls()
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	return s.calls;
}

std::vector<Call> Calls(const std::string& function)
{
	std::vector<Call> matching;
	// Works on the copy that Calls() returns, so the records may be moved out of it. The lock must
	// not be held here, because Calls() takes it and std::mutex is not recursive.
	for (Call& call : Calls())
		if (call.function == function)
			matching.push_back(std::move(call));
	return matching;
}

int CallCount(const std::string& function)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	int n = 0;
	for (const Call& call : s.calls)
		n += call.function == function;
	return n;
}

void ClearCalls()
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	s.calls.clear();
}

void SetOutput(const std::string& model, int output, const std::vector<uint8_t>& bytes)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	s.outputs[{model, output}] = bytes;
}

void SetOutputFunction(const std::string& model, OutputFunction function)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	// An empty function stored for one model also hides the general one: Scripted finds the
	// model's own entry first, and NNModelRun then computes nothing.
	s.outputFunctions[model] = std::move(function);
}

void RefuseModel(const std::string& model, int result)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	// A stored result of 0 accepts the model outright, since NNModelLoadFromBuffer then skips its
	// checks of the bytes.
	s.refused[model] = result;
}

void AcceptEmptyModels(bool accept)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	s.acceptEmpty = accept;
}

void RequireWholeModels(bool require)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	s.wholeModels = require;
}

void FailRun(const std::string& model, int n, int result)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	s.runFailures[model] = RunFailure{n, result, 0};
}

void FailTensorCreation(const std::string& layer)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	s.failingLayers.insert(layer);
}

void AllowTensorCreation(const std::string& layer)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	// Removes just this name. If the general entry is also set, creation keeps failing until that
	// one is removed too.
	s.failingLayers.erase(layer);
}

void FailManagerCreation(bool fail)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	s.failManagers = fail;
}

int LiveManagers()
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	return int(s.managers.size());
}

int LiveTensors()
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	return int(s.tensors.size());
}

// dladdr tells which loaded file contains this very function, and realpath makes that path
// absolute and free of links, so that a symlink to it works from another directory. If realpath
// fails the loader's own path is returned; if dladdr fails, an empty string.
std::string LibraryPath()
{
	Dl_info info{};
	if (!dladdr(reinterpret_cast<void*>(&LibraryPath), &info) || !info.dli_fname)
		return {};
	char resolved[PATH_MAX];
	return realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

std::string ModelFileBytes(const std::string& fileName)
{
	return "kx-test-model:" + fileName;
}

std::string StageVendorRoot(const std::string& dir, bool withModels)
{
	// mkdir makes one level at a time, so dir must exist already and /etc has to come before its
	// subdirectory. Results are ignored because the directories may be there from an earlier
	// staging.
	for (const char* sub : {"/lib64", "/etc", "/etc/KXscanCode"})
		mkdir((dir + sub).c_str(), 0755);
	std::string link = dir + "/lib64/libPmNNAdapter.so";
	// symlink fails when the name is taken; removing the old link first lets the same directory be
	// staged again.
	unlink(link.c_str());
	if (symlink(LibraryPath().c_str(), link.c_str()) != 0)
		return {};
	if (withModels) {
		std::ofstream manifest(dir + "/etc/KXscanCode/SHA256SUMS", std::ios::trunc);
		for (const char* name : kModelFiles) {
			std::ofstream file(dir + "/etc/KXscanCode/" + name, std::ios::binary | std::ios::trunc);
			const std::string bytes = ModelFileBytes(name);
			file << bytes;
			// Hex digest, two spaces, file name: the line format that sha256sum writes and checks.
			manifest << kx::Sha256Hex(bytes.data(), bytes.size()) << "  " << name << "\n";
		}
	}
	return dir;
}

} // namespace kxtest::adapter

using namespace kxtest::adapter;

extern "C" {

#ifndef KX_TEST_ADAPTER_WITHOUT_NNModelManagerCreateWithConfig
NNModelManager* NNModelManagerCreateWithConfig(const NNModelManagerConfig* config)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	Call call;
	call.function = "NNModelManagerCreateWithConfig";
	if (config)
		call.managerConfig = *config;
	if (!s.failManagers) {
		auto manager = std::make_unique<NNModelManager>();
		call.manager = manager.get();
		// std::move is only a cast here and emplace does the actual move, so manager.get() still
		// yields the address, whichever argument is evaluated first.
		s.managers.emplace(manager.get(), std::move(manager));
	}
	s.calls.push_back(call);
	return call.manager;
}
#endif

#ifndef KX_TEST_ADAPTER_WITHOUT_NNModelLoadFromBuffer
// Loads all records or none. If the second of two is refused, the first one's name is not
// registered either.
int NNModelLoadFromBuffer(NNModelManager* manager, const NNModelLoadConfig* configs, int count)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	Call call;
	call.function = "NNModelLoadFromBuffer";
	call.manager = manager;
	call.count = count;
	for (int i = 0; configs && i < count; ++i)
		call.loads.push_back(CopyLoadRecord(configs[i]));
	call.result = s.managers.count(manager) && configs && count > 0 ? 0 : -1;
	for (const LoadRecord& load : call.loads) {
		// The first refusal ends the loop, so its code is the one returned.
		if (call.result != 0)
			break;
		// A scripted result takes precedence over the checks of the bytes below.
		if (const int* refusal = Scripted(s.refused, load.modelName))
			call.result = *refusal;
		else if (load.modelBytes.empty() && !s.acceptEmpty)
			call.result = -1;
		else if (s.wholeModels && !IsWholeModel(load.modelBytes))
			call.result = -1;
	}
	if (call.result == 0)
		for (const LoadRecord& load : call.loads)
			manager->models.insert(load.modelName);
	s.calls.push_back(call);
	return call.result;
}
#endif

#ifndef KX_TEST_ADAPTER_WITHOUT_NNTensorBufferCreateWithConfig
NNTensorBuffer* NNTensorBufferCreateWithConfig(NNModelManager* manager, const NNTensorBufferConfig* config)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	Call call;
	call.function = "NNTensorBufferCreateWithConfig";
	call.manager = manager;
	call.tensorConfig = CopyTensorRecord(config);
	int64_t size = config ? TensorBytes(*config) : 0;
	// The name comes from the copied record, which is empty rather than null when config or its
	// name is null.
	bool refused = s.failingLayers.count("") || s.failingLayers.count(call.tensorConfig.name);
	if (s.managers.count(manager) && size > 0 && !refused) {
		// The vector is value-initialised, so a new tensor reads as zeros.
		auto tensor = std::make_unique<NNTensorBuffer>(NNTensorBuffer{manager, std::vector<uint8_t>(size_t(size))});
		call.tensor = tensor.get();
		s.tensors.emplace(tensor.get(), std::move(tensor));
	}
	s.calls.push_back(call);
	return call.tensor;
}
#endif

#ifndef KX_TEST_ADAPTER_WITHOUT_NNTensorBufferGetData
void* NNTensorBufferGetData(NNTensorBuffer* tensor)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	Call call;
	call.function = "NNTensorBufferGetData";
	call.tensor = tensor;
	s.calls.push_back(call);
	return LiveTensor(s, tensor) ? tensor->bytes.data() : nullptr;
}
#endif

#ifndef KX_TEST_ADAPTER_WITHOUT_NNModelRun
int NNModelRun(NNModelManager* manager, const char* modelName, NNTensorBuffer** inputs, int inputCount,
               NNTensorBuffer** outputs, int outputCount, int timeout)
{
	State& s = state();
	// A unique_lock, because the lock is given up for a while when outputs are computed.
	std::unique_lock<std::mutex> guard(s.lock);
	Call call;
	call.function = "NNModelRun";
	call.manager = manager;
	call.modelName = Text(modelName);
	call.inputCount = inputCount;
	call.outputCount = outputCount;
	call.timeout = timeout;
	// When the run is invalid the call's lists and inputBytes stay empty, as the arrays may not be
	// readable; the counts are still recorded as passed.
	bool runnable = Runnable(s, manager, call.modelName, inputs, inputCount, outputs, outputCount);
	for (int i = 0; runnable && i < inputCount; ++i)
		call.inputs.push_back(inputs[i]);
	for (int i = 0; runnable && i < outputCount; ++i)
		call.outputs.push_back(outputs[i]);
	if (runnable)
		call.inputBytes = inputs[0]->bytes;
	call.result = runnable ? 0 : -1;
	auto failure = s.runFailures.find(call.modelName);
	if (failure == s.runFailures.end())
		failure = s.runFailures.find("");
	// Only runnable calls advance the counter, and n > 0 guards the modulo. Models that fall back
	// to the general entry share one counter: with n = 2, a run of one model followed by a run of
	// another fails the second.
	if (runnable && failure != s.runFailures.end() && failure->second.n > 0
	    && ++failure->second.runs % failure->second.n == 0)
		call.result = failure->second.result;

	std::vector<std::vector<uint8_t>> produced(call.outputs.size());
	std::vector<bool> written(call.outputs.size(), false);
	if (call.result == 0) {
		const OutputFunction* function = Scripted(s.outputFunctions, call.modelName);
		// Copied out of the map, because once the lock is released the entry may be replaced or
		// erased.
		OutputFunction compute = function ? *function : OutputFunction();
		for (size_t i = 0; i < call.outputs.size(); ++i) {
			produced[i].assign(call.outputs[i]->bytes.size(), 0);
			auto fixed = s.outputs.find({call.modelName, int(i)});
			if (fixed != s.outputs.end()) {
				// The buffer was zeroed first, so for a 4-byte tensor the script {7, 8} gives 7,
				// 8, 0, 0, and six scripted bytes are cut to four.
				std::copy_n(fixed->second.begin(), std::min(fixed->second.size(), produced[i].size()),
				            produced[i].begin());
				written[i] = true;
			}
		}
		if (compute) {
			// Computed outside the lock, so that the callback may script the adapter.
			guard.unlock();
			for (size_t i = 0; i < produced.size(); ++i) {
				size_t size = produced[i].size();
				// Runs after the fixed bytes were placed, so the callback sees them and may
				// overwrite them. The resize afterwards restores the tensor's size if the callback
				// changed it.
				compute(call.inputBytes, int(i), produced[i]);
				produced[i].resize(size);
				written[i] = true;
			}
			guard.lock();
		}
		// Tensors may have been destroyed while the lock was released, so each is looked up again.
		// The bytes are copied, since moving a new vector in would leave pointers from
		// NNTensorBufferGetData dangling. Outputs without a script keep their old content.
		for (size_t i = 0; i < produced.size(); ++i)
			if (written[i] && LiveTensor(s, call.outputs[i]))
				call.outputs[i]->bytes = produced[i];
	}
	// Read before call is moved away. The record is appended only now, so calls made by the
	// callback come before this run in Calls().
	const int result = call.result;
	s.calls.push_back(std::move(call)); // the input's bytes are not copied twice
	return result;
}
#endif

#ifndef KX_TEST_ADAPTER_WITHOUT_NNTensorBufferDestroy
void NNTensorBufferDestroy(NNTensorBuffer* tensor)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	Call call;
	call.function = "NNTensorBufferDestroy";
	call.tensor = tensor;
	// Erasing an unknown or null key does nothing, so a second destroy is harmless to the map but
	// still shows up in the record.
	s.tensors.erase(tensor);
	s.calls.push_back(call);
}
#endif

#ifndef KX_TEST_ADAPTER_WITHOUT_NNModelUnload
void NNModelUnload(NNModelManager* manager)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	Call call;
	call.function = "NNModelUnload";
	call.manager = manager;
	// Only the names go: the manager stays live and can load again, while runs return -1 until it
	// does.
	if (s.managers.count(manager))
		manager->models.clear();
	s.calls.push_back(call);
}
#endif

#ifndef KX_TEST_ADAPTER_WITHOUT_NNModelManagerDestroy
void NNModelManagerDestroy(NNModelManager* manager)
{
	State& s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	Call call;
	call.function = "NNModelManagerDestroy";
	call.manager = manager;
	// Tensors are left alive, so that LiveTensors() shows what a caller forgot to destroy.
	s.managers.erase(manager);
	s.calls.push_back(call);
}
#endif

} // extern "C"
