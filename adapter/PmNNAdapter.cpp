// SPDX-License-Identifier: Apache-2.0
// The eight adapter functions: thin checks over the model manager, the loaded models and the
// tensors. Every refusal is a message on standard error and the failure result; nothing throws
// past these functions.
#pragma GCC visibility push(default)
#include "inference/NNAdapter.h"
#pragma GCC visibility pop

#include "AdapterLog.h"
#include "ModelManager.h"

#include <cstring>
#include <exception>
#include <limits>

using pmnn::LogError;
using pmnn::LoadedModel;
using pmnn::TensorDecl;

namespace {

// Guards a C interface to neural network models: arguments are compared with what the loaded
// models declare before pointers reach a backend. A caller creates a manager, loads models into
// it, creates tensors that some loaded model declares, fills and reads them through their data
// pointers, and runs a model by name. The manager's map of models is the shared state, and its
// mutex is held while the map is changed, searched or used for a run. Runs on one manager
// therefore take turns. Tensors belong to the caller, who destroys them separately.
constexpr size_t kMaxTensorElements = size_t(1) << 24;

// The length of a vector described as (N, H, W, C) with at most one of H, W, C above 1, else 0.
int32_t VectorLength(const int32_t dims[4])
{
	// A dimension of 1 leaves length alone, so 1 x 1 x 1 x 10 gives 10, 1 x 1 x 1 x 1 gives 1, and
	// 1 x 1 x 5 x 3 has two dimensions above 1 and gives 0. The batch size dims[0] is left to the
	// caller to compare.
	int32_t length = 1, above = 0;
	for (int i = 1; i < 4; ++i) {
		if (dims[i] < 1)
			return 0;
		above += dims[i] > 1;
		length = dims[i] > 1 ? dims[i] : length;
	}
	return above <= 1 ? length : 0;
}

// Equal dimensions, or one vector of scores either way: the engine's records describe the
// classifiers' outputs as 1 x 1 x n x 1 (its shapes put n in W), the containers as n channels,
// and both are the same n bytes.
bool SameDims(const NNTensorBufferConfig& record, const TensorDecl& declared)
{
	if (memcmp(record.dims, declared.dims, sizeof(declared.dims)) == 0)
		return true;
	// A length of 0 means "not a vector" and must not count as a match: 1 x 2 x 3 x 4 and 1 x 4 x
	// 3 x 2 both give 0 but differ in layout. A record of 1 x 1 x 10 x 1 does match a declared 1 x
	// 1 x 1 x 10, as both give 10.
	const int32_t length = VectorLength(declared.dims);
	return record.dims[0] == declared.dims[0] && length > 1 && VectorLength(record.dims) == length;
}

// Records are matched by position: record i must carry index i and the name of the i-th declared
// tensor, so the right set in another order is refused.
bool RecordsMatch(NNTensorBufferConfig* const* records, int32_t count, const std::vector<TensorDecl>& decls,
                  const char* what, const std::string& model)
{
	// The sign is tested before the cast, which would turn a negative count into a huge size.
	// Equal counts also keep decls[i] in range below.
	if (count < 0 || size_t(count) != decls.size() || records == nullptr) {
		LogError("model %s: %s records do not match the model (%d given, %zu expected)", model.c_str(), what, count,
		         decls.size());
		return false;
	}
	for (int32_t i = 0; i < count; ++i) {
		const NNTensorBufferConfig* r = records[i];
		if (r == nullptr || r->name == nullptr || decls[size_t(i)].name != r->name || r->index != i
		    || !SameDims(*r, decls[size_t(i)])) {
			LogError("model %s: %s record %d does not match tensor %s of the model", model.c_str(), what, i,
			         decls[size_t(i)].name.c_str());
			return false;
		}
	}
	return true;
}

// Builds one model without touching the manager's map. Null means refused, with the reason already
// logged, so the caller adds no message of its own.
std::unique_ptr<LoadedModel> LoadOne(const NNModelLoadConfig& config, const pmnn::BackendConfig& backend)
{
	if (config.modelName == nullptr || config.modelData == nullptr || config.modelSize <= 0) {
		LogError("NNModelLoadFromBuffer: missing model name or model bytes");
		return nullptr;
	}
	if (config.tag != KX_NN_MODEL_LOAD_TAG) {
		LogError("NNModelLoadFromBuffer: unknown load record tag 0x%08x", unsigned(config.tag));
		return nullptr;
	}
	auto model = std::make_unique<LoadedModel>();
	std::string error;
	// The backend is set up in here too, so the name and records below are compared with what the
	// container really holds.
	if (!model->load(static_cast<const uint8_t*>(config.modelData), size_t(config.modelSize), backend, error)) {
		LogError("model %s refused: %s", config.modelName, error.c_str());
		return nullptr;
	}
	// The map is keyed by the model's own name and NNModelRun looks it up by the caller's, so a
	// mismatch here would leave a model that the caller's name cannot find.
	if (model->name() != config.modelName) {
		LogError("model %s refused: the buffer holds model %s", config.modelName, model->name().c_str());
		return nullptr;
	}
	if (!RecordsMatch(config.inputs, config.inputCount, model->inputs(), "input", model->name())
	    || !RecordsMatch(config.outputs, config.outputCount, model->outputs(), "output", model->name()))
		return nullptr;
	return model;
}

// The tensors of a run, checked against the model's: same count, names, positions and sizes.
bool TensorsMatch(NNTensorBuffer* const* tensors, int count, const std::vector<TensorDecl>& decls,
                  std::vector<uint8_t*>& data, const char* what, const std::string& model)
{
	if (tensors == nullptr || count < 0 || size_t(count) != decls.size()) {
		LogError("NNModelRun %s: %d %s tensors given, %zu expected", model.c_str(), count, what, decls.size());
		return false;
	}
	// The pointers are collected in declaration order and borrow the tensors' storage, so the
	// tensors must stay alive and keep their size until the run is over.
	data.clear();
	for (int i = 0; i < count; ++i) {
		NNTensorBuffer* t = tensors[i];
		const TensorDecl& declared = decls[size_t(i)];
		// Size is compared as an element count, not by dimensions. One byte per element is what
		// makes data.size() comparable with it.
		if (t == nullptr || t->name != declared.name || t->index != i || t->data.size() != declared.elementCount()) {
			LogError("NNModelRun %s: %s tensor %d is missing or is not tensor %s", model.c_str(), what, i,
			         declared.name.c_str());
			return false;
		}
		data.push_back(t->data.data());
	}
	return true;
}

// The product of the four dimensions, or 0 when one is below 1 or the product would pass
// kMaxTensorElements.
size_t ElementCount(const int32_t dims[4])
{
	size_t n = 1;
	for (int i = 0; i < 4; ++i) {
		// Dividing the limit avoids an overflowing product. For 1 x 4096 x 4096 x 2, n reaches
		// 2^24 after the third dimension, the quotient is then 1, and the last 2 is refused; with
		// a last dimension of 1 it passes at exactly the limit.
		if (dims[i] < 1 || size_t(dims[i]) > kMaxTensorElements / n)
			return 0;
		n *= size_t(dims[i]);
	}
	return n;
}

} // namespace

extern "C" {

NNModelManager* NNModelManagerCreateWithConfig(const NNModelManagerConfig* /*config*/)
{
	// Exceptions must stop here, since C callers cannot handle them; they become a logged message
	// and a null result.
	try {
		pmnn::BackendConfig backend;
		std::string error;
		if (!pmnn::ConfigFromEnvironment(backend, error)) {
			LogError("NNModelManagerCreateWithConfig: %s", error.c_str());
			return nullptr;
		}
		auto* manager = new NNModelManager();
		manager->backend = std::move(backend);
		return manager;
	} catch (const std::exception& e) {
		LogError("NNModelManagerCreateWithConfig: %s", e.what());
		return nullptr;
	}
}

// A batch is refused as a whole: one bad record returns before the map is touched, so the models
// loaded earlier stay as they were.
int NNModelLoadFromBuffer(NNModelManager* manager, const NNModelLoadConfig* configs, int count)
{
	if (manager == nullptr || configs == nullptr || count < 1) {
		LogError("NNModelLoadFromBuffer: no manager or no load records");
		return -1;
	}
	try {
		// Loading happens without the lock, so runs of models already in the manager are not held
		// up by it.
		std::vector<std::unique_ptr<LoadedModel>> loaded;
		for (int i = 0; i < count; ++i) {
			loaded.push_back(LoadOne(configs[i], manager->backend));
			if (!loaded.back())
				return -1;
		}
		std::lock_guard<std::mutex> hold(manager->lock);
		for (auto& model : loaded) {
			std::string name = model->name();
			// A model of the same name is replaced, and within one batch the later record wins.
			// Holding the lock means no NNModelRun is using the old model when it is freed.
			manager->models[name] = std::move(model);
		}
		return 0;
	} catch (const std::exception& e) {
		LogError("NNModelLoadFromBuffer: %s", e.what());
		return -1;
	}
}

NNTensorBuffer* NNTensorBufferCreateWithConfig(NNModelManager* manager, const NNTensorBufferConfig* config)
{
	if (manager == nullptr || config == nullptr || config->name == nullptr) {
		LogError("NNTensorBufferCreateWithConfig: no manager, record or tensor name");
		return nullptr;
	}
	try {
		size_t elements = ElementCount(config->dims);
		std::lock_guard<std::mutex> hold(manager->lock);
		// A tensor can only be made after a model that declares it is loaded; the lock keeps the
		// models in place during the search.
		if (elements == 0 || pmnn::FindTensor(*manager, config->name, config->index, elements) == nullptr) {
			LogError("NNTensorBufferCreateWithConfig: no loaded model has tensor %s (index %d, %zu elements)",
			         config->name, config->index, elements);
			return nullptr;
		}
		auto* tensor = new NNTensorBuffer();
		tensor->name = config->name;
		tensor->index = config->index;
		// The storage starts as zero bytes and gets its final size here, which TensorsMatch later
		// compares with the declaration.
		tensor->data.assign(elements, 0);
		return tensor;
	} catch (const std::exception& e) {
		LogError("NNTensorBufferCreateWithConfig: %s", e.what());
		return nullptr;
	}
}

void* NNTensorBufferGetData(NNTensorBuffer* tensor)
{
	if (tensor == nullptr) {
		LogError("NNTensorBufferGetData: no tensor");
		return nullptr;
	}
	return tensor->data.data();
}

// The timeout is not enforced: a CPU run cannot be abandoned half-way.
int NNModelRun(NNModelManager* manager, const char* modelName, NNTensorBuffer** inputs, int inputCount,
               NNTensorBuffer** outputs, int outputCount, int /*timeout*/)
{
	if (manager == nullptr || modelName == nullptr) {
		LogError("NNModelRun: no manager or no model name");
		return -1;
	}
	try {
		// Held until the run returns, so that a load or unload cannot free the model in the middle
		// of it.
		std::lock_guard<std::mutex> hold(manager->lock);
		auto found = manager->models.find(modelName);
		if (found == manager->models.end()) {
			LogError("NNModelRun: model %s is not loaded", modelName);
			return -1;
		}
		LoadedModel& model = *found->second;
		std::vector<uint8_t*> in, out;
		if (!TensorsMatch(inputs, inputCount, model.inputs(), in, "input", model.name())
		    || !TensorsMatch(outputs, outputCount, model.outputs(), out, "output", model.name()))
			return -1;
		std::string error;
		// Only the first input is passed on, while outputs go as the whole list in declaration
		// order.
		if (!model.run(in[0], out, error)) {
			LogError("NNModelRun: %s", error.c_str());
			return -1;
		}
		return 0;
	} catch (const std::exception& e) {
		LogError("NNModelRun %s: %s", modelName, e.what());
		return -1;
	}
}

void NNTensorBufferDestroy(NNTensorBuffer* tensor)
{
	delete tensor;
}

void NNModelUnload(NNModelManager* manager)
{
	if (manager == nullptr)
		return;
	// Waits for a run in progress. The manager itself stays usable, and models can be loaded into
	// it again.
	std::lock_guard<std::mutex> hold(manager->lock);
	manager->models.clear();
}

void NNModelManagerDestroy(NNModelManager* manager)
{
	// No lock is taken, so the caller must make sure that no other call is still using the
	// manager. Null is accepted, as delete ignores it.
	delete manager;
}

} // extern "C"
