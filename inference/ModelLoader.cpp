// SPDX-License-Identifier: Apache-2.0
#include "inference/ModelLoader.h"
#include "inference/TensorRecord.h"

#include "foundation/Timing.h"
#include "inference/ModelManifest.h"
#include "inference/ModelRegistry.h"

#include <climits>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// Loads a network's model through the vendor adapter library. LoadNpuModel takes the wrapper from
// the engine's slot, creates a model manager, initializes the network with it, describes the
// tensors in load records, reads the model file and passes everything to the adapter. The network
// is marked loaded only when all of that succeeds. The slot must be set before the first load,
// since without a wrapper no adapter function can be called.
std::shared_ptr<pm::LibWrapper>* engineWrapperSlot = nullptr;

NNModelManagerConfig ManagerConfig()
{
	NNModelManagerConfig config{};
	config.attr32 = 1;
	config.attr40 = 1;
	return config;
}

// Returns a reference to a lasting string, so a c_str() taken from it stays valid after the call.
// An index past the end gives the empty string: with three names, index 3 does.
const std::string& NameAt(const std::vector<std::string>& names, int32_t i)
{
	static const std::string none;
	return size_t(i) < names.size() ? names[size_t(i)] : none;
}

// The model bytes, zero-filled so that a short read hands on zeros rather than stale memory, and
// why they may not go to the adapter (empty when they may).
struct ModelBytes
{
	std::unique_ptr<unsigned char[]> data;
	int32_t size = 0;
	std::string refusal;
};

// A folder with a manifest gets only the files it lists, whole and unchanged; without one the
// bytes go to the adapter as they are, which then decides.
ModelBytes ReadModelFile(const std::string& path)
{
	ModelBytes bytes;
	const kx::ManifestEntry entry = kx::FindInManifest(path);
	if (entry.manifestPath.empty())
		KX_LOGI("no %s beside %s: loaded unchecked", kx::kModelManifestName, path.c_str());
	else if (!entry.listed)
		return {nullptr, 0, kx::ManifestMismatch(entry, nullptr, 0)};
	int64_t length = GetFileLength(path.c_str());
	if (length > kx::kMaxModelFileBytes)
		return {nullptr, 0, "has " + std::to_string(length) + " bytes, more than a model file may have"};
	bytes.size = int32_t(length);
	if (length > 0)
		bytes.data.reset(new (std::nothrow) unsigned char[size_t(length)]());
	if (!bytes.data)
		bytes.size = 0;
	const bool whole = ReadFile(path.c_str(), bytes.data.get(), bytes.size) == 0;
	if (!entry.manifestPath.empty())
		bytes.refusal = whole ? kx::ManifestMismatch(entry, bytes.data.get(), size_t(bytes.size))
		                      : std::string(length > 0 ? "could not be read whole" : "is missing or empty");
	return bytes;
}

// The adapter's model manager for one network; null when the adapter gives none.
NNModelManager* CreateManager(const std::shared_ptr<pm::LibWrapper>& wrapper)
{
	NNModelManagerConfig managerConfig = ManagerConfig();
	NNModelManager* manager = pm::invoke<decltype(NNModelManagerCreateWithConfig)>(
		wrapper.get(), "NNModelManagerCreateWithConfig", nullptr, &managerConfig);
	KX_LOGD("1th NNModelManagerCreateWithConfig");
	KX_LOGD("%s() create ModelManager, mAiModelManager=%p", "LoadNpuModel", static_cast<void*>(manager));
	return manager;
}

void DestroyManager(const std::shared_ptr<pm::LibWrapper>& wrapper, NNModelManager* manager)
{
	if (manager)
		pm::invoke<decltype(NNModelManagerDestroy)>(wrapper.get(), "NNModelManagerDestroy", manager);
}

// The registry entry of a type; an empty one, with an error, for an unregistered type.
const ModelInfo& RegisteredModel(ModelType type, const std::string& path)
{
	// Static, because the caller receives a reference that must outlive this call.
	static const ModelInfo none = {MODEL_NONE, "", "", {}, {}, 0, 0, {}, {}};
	KX_LOGD("modelPath is %s", path.c_str());
	const ModelInfo* info = FindModelInfo(type);
	if (!info) {
		KX_LOGE("modelType is invalid modelType is %d", type);
		return none;
	}
	return *info;
}

// The load records of a network's tensors, with the pointer arrays the adapter takes.
struct LoadRecords
{
	std::vector<NNTensorBufferConfig> inputRecords, outputRecords;
	std::vector<NNTensorBufferConfig*> inputs, outputs;

	LoadRecords(NpuNetwork& network, const ModelInfo& info)
	{
		int32_t inputNum = network.GetInputLayers();
		int32_t outputNum = network.GetOutputLayers();
		KX_LOGD("inputNum is %d", inputNum);
		KX_LOGD("outputNum is %d", outputNum);
		TensorShape inputShapes[1] = {};
		TensorShape outputShapes[3] = {};
		network.GetInputOutputShape(inputShapes, outputShapes, inputNum, outputNum);
		for (int32_t i = 0; i < inputNum; ++i)
			inputRecords.push_back(
				TensorRecord(inputShapes[i], kLoadRecordOrder, NameAt(info.inputNames, i).c_str(), i));
		for (int32_t i = 0; i < outputNum; ++i)
			outputRecords.push_back(
				TensorRecord(outputShapes[i], kLoadRecordOrder, NameAt(info.outputNames, i).c_str(), i));
		for (auto& record : inputRecords)
			inputs.push_back(&record);
		for (auto& record : outputRecords)
			outputs.push_back(&record);
	}
};

// Hands the model bytes and the records to the adapter; its result.
int LoadFromBuffer(const std::shared_ptr<pm::LibWrapper>& wrapper, NNModelManager* manager, const ModelInfo& info,
                   LoadRecords& records, const ModelBytes& model)
{
	NNModelLoadConfig config{};
	config.modelName = info.modelName;
	config.modelData = model.data.get();
	config.modelSize = model.size;
	config.tag = KX_NN_MODEL_LOAD_TAG;
	config.attr28 = 1;
	config.attr32 = 2;
	config.attr36 = 0;
	config.inputCount = int32_t(records.inputs.size());
	config.outputCount = int32_t(records.outputs.size());
	config.inputs = records.inputs.data();
	config.outputs = records.outputs.data();
	kx::TimeStamp start = kx::Now();
	int result =
		pm::invoke<decltype(NNModelLoadFromBuffer)>(wrapper.get(), "NNModelLoadFromBuffer", -1, manager, &config, 1);
	kx::LogStepTime("NNModelLoadFromFiles cost time: ", start);
	return result;
}

} // namespace

void SetEngineLibWrapperSlot(std::shared_ptr<pm::LibWrapper>* slot)
{
	// Keeps the address of the engine's pointer, not a copy, so each load sees the wrapper held at
	// that moment. The slot itself must stay alive as long as loads can happen.
	engineWrapperSlot = slot;
}

int32_t LoadNpuModel(NpuNetwork& network)
{
	KX_LOGD("load npu model in");
	ModelType type = network.GetModelType();
	KX_LOGI("modelType:%d", type);
	// Tested before taking netLock: a network in its set-up period holds it, and waiting here
	// would never end.
	if (network.GetLoadFlag()) {
		KX_LOGD("Already loaded: %s", ModelDebugName(type));
		return 0;
	}
	std::lock_guard<kx::NetLock> guard(network.netLock);
	KX_LOGD("ready to load %s model", ModelDebugName(type));

	std::shared_ptr<pm::LibWrapper> wrapper = engineWrapperSlot ? *engineWrapperSlot : nullptr;
	// Without the engine's adapter (no Init since the last DeInit) nothing could load: the file is
	// not read, nor Init's line printed, on every frame.
	if (!wrapper) {
		KX_LOGE("no adapter library open: the %s model is not loaded", ModelDebugName(type));
		return -1;
	}
	NNModelManager* manager = CreateManager(wrapper);
	const std::string path = ModelFilePath(type);
	const ModelInfo& info = RegisteredModel(type, path);

	if (!network.Init(wrapper, info.modelName, type, manager, info.inputNames, info.outputNames)) {
		KX_LOGE("init detect_quantized model fail!");
		DestroyManager(wrapper, manager);
		network.mAiModelManager = nullptr;
		network.libWrapper.reset();
		if (engineWrapperSlot)
			engineWrapperSlot->reset();
		return -1;
	}

	LoadRecords records(network, info);
	const ModelBytes model = ReadModelFile(path);
	if (!model.refusal.empty())
		KX_LOGE("model file %s %s", path.c_str(), model.refusal.c_str());
	int result = model.refusal.empty() ? LoadFromBuffer(wrapper, manager, info, records, model) : -1;
	if (result != 0) {
		if (model.refusal.empty())
			KX_LOGE("the adapter refused the model file %s (%d bytes)", path.c_str(), model.size);
		KX_LOGE("load from Files, ret=%d", result);
		// The network never became loaded, so its unload would not release this manager.
		DestroyManager(wrapper, manager);
		network.mAiModelManager = nullptr;
		return -1;
	}
	KX_LOGI("load from Files success, ret=%d", result);
	network.SetLoadedFlag(true);
	KX_LOGD("Load Npu model success");
	return 0;
}
