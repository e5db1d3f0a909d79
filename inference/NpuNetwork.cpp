// SPDX-License-Identifier: Apache-2.0
#include "inference/NpuNetwork.h"
#include "inference/TensorRecord.h"

#include "foundation/Timing.h"
#include "inference/ModelRegistry.h"
#include "inference/Quantize.h"

#include <new>

namespace {

// Runs one model through adapter functions that are called by name on the LibWrapper. Init records
// the names and fixes the shapes and tensor counts; SetupModel then allocates the float input
// buffer and keeps netLock until TeardownModel. RunModel quantizes that buffer into the input
// tensor, runs the model and publishes pointers into the output tensors, while EnqueueTask and
// EnqueueTaskSnpe go through RunTask and quantize straight from the caller's floats. Tensors are
// created on first use, need loadedFlag to be true, and last until ReleaseTensor or UnloadModel.
constexpr int kRunTimeout = 1000;

// Fn is the adapter function's declared type, which callers obtain with decltype, while name is
// the same function as a string. The compiler can't compare the two, so change them together.
template <typename Fn, typename... Args>
auto Adapter(const std::shared_ptr<pm::LibWrapper>& wrapper, const char* name, Args&&... args)
{
	return pm::invoke<Fn>(wrapper.get(), name, std::forward<Args>(args)...);
}

} // namespace

NpuNetwork::~NpuNetwork()
{
	delete[] inputBuffer;
}

NpuNetwork& NpuNetwork::operator=(const NpuNetwork& other)
{
	Network::operator=(other);
	return *this;
}

bool NpuNetwork::Init(std::shared_ptr<pm::LibWrapper> wrapper, const std::string& name, ModelType type,
                      NNModelManager* manager, const std::vector<std::string>& inputLayerNames,
                      const std::vector<std::string>& outputLayerNames)
{
	modelName = name;
	modelType = type;
	libWrapper = std::move(wrapper);
	mAiModelManager = manager;
	inputNames = inputLayerNames;
	outputNames = outputLayerNames;
	// The counts and shapes come from the model type alone, so modelType has to be stored before
	// this call. On failure the fields assigned above keep their new values.
	bool ok = GetInputAndOutputFromModel();
	if (!ok)
		KX_LOGE("get input and out tensor info failed");
	return ok;
}

bool NpuNetwork::GetInputAndOutputFromModel()
{
	// The limits follow the storage: there is a single inputShape and mInputTensor, and
	// kMaxOutputs is 3. A model with 3 outputs passes and one with 4 is refused.
	return SetModelInputOutput(modelType, &inputShape, outputShapes, inputNum, outputNum) && inputNum <= 1
	       && outputNum < 4;
}

bool NpuNetwork::SetupModel()
{
	if (!loadedFlag.load())
		return false;
	KX_LOGD("before netLock_lock()");
	// On success the lock outlives this method and is released by TeardownModel, so each
	// successful set-up needs its own teardown before the next one can go ahead.
	netLock.lock();
	KX_LOGD("end netLock_lock()");
	for (int32_t i = 0; i < inputNum; ++i) {
		KX_LOGI("enter SetupModel");
		int64_t size = ShapeElements(inputShape);
		delete[] inputBuffer;
		// The nothrow form turns a failed allocation into null; an exception here would leave the
		// method with netLock still held. A shape with no elements also gives null and takes the
		// same failure path.
		inputBuffer = size > 0 ? new (std::nothrow) float[size_t(size)] : nullptr;
		if (!inputBuffer)
			KX_LOGE("new inputBuffer Err,index is %d", i);
		KX_LOGD("inputBuffer size is %d", int(size));
		KX_LOGD("inputBuffer ptr is %p", static_cast<void*>(inputBuffer));
		if (!inputBuffer) {
			KX_LOGE("allocate input buffer failed");
			// setupHoldsLock has not been set yet, so a later TeardownModel would not release the
			// lock for this attempt; it has to happen here.
			netLock.unlock();
			return false;
		}
	}
	setupHoldsLock.store(true);
	return true;
}

void NpuNetwork::TeardownModel()
{
	KX_LOGI("TeardownModel");
	// After a successful set-up the buffer is freed while netLock is still held, so a SetupModel
	// waiting for the lock can't touch inputBuffer at the same time.
	delete[] inputBuffer;
	inputBuffer = nullptr;
	// The exchange lets one caller at most unlock per successful set-up. A repeated teardown, or
	// one after a failed set-up, finds false and leaves the lock alone.
	if (setupHoldsLock.exchange(false))
		netLock.unlock();
}

NNTensorBuffer* NpuNetwork::CreateTensor(const TensorShape& shape, const std::string* name, int32_t index)
{
	// The record swaps the last two elements of the (N, C, H, W) shape: {1, 3, 224, 320} becomes
	// dims {1, 3, 320, 224}. A null name is passed on as an empty string.
	NNTensorBufferConfig config = TensorRecord(shape, kCreateRecordOrder, name ? name->c_str() : "", index);
	return Adapter<decltype(NNTensorBufferCreateWithConfig)>(libWrapper, "NNTensorBufferCreateWithConfig", nullptr,
	                                                         mAiModelManager, &config);
}

int32_t NpuNetwork::AllocateTensor()
{
	if (!mAiModelManager || !loadedFlag.load()) {
		KX_LOGE("NpuNetwork AllocateTensor fail: not loaded.");
		return -1;
	}
	// Repeated calls keep the existing tensors, so RunModel and RunTask can ask for them on every
	// run.
	if (tensorsAllocated)
		return 0;
	kx::TimeStamp start = kx::Now();
	NNTensorBuffer* input = CreateTensor(inputShape, inputNames.empty() ? nullptr : &inputNames[0], 0);
	if (!input) {
		KX_LOGE("NpuNetwork allocateBuffer input failed.\n");
		return -1;
	}
	mInputTensor = input;
	KX_LOGD("mInputTensor Created");
	for (int32_t j = 0; j < outputNum && j < kMaxOutputs; ++j) {
		NNTensorBuffer* output =
			CreateTensor(outputShapes[j], size_t(j) < outputNames.size() ? &outputNames[size_t(j)] : nullptr, j);
		if (!output) {
			KX_LOGE("NpuNetwork allocateBuffer output failed.\n");
			return -1;
		}
		outputTensors[j] = output;
		KX_LOGD("outputTensors Created");
	}
	kx::LogStepTime("NpuNetwork::AllocateTensor", start);
	// Set only once the input and the outputs all exist, because the run methods take this flag as
	// leave to use the tensors.
	tensorsAllocated = true;
	return 0;
}

int32_t NpuNetwork::ReleaseTensor()
{
	kx::TimeStamp start = kx::Now();
	// Lists each slot by hand, so it must grow along with kMaxOutputs. Null slots are skipped,
	// which lets this also clear what an AllocateTensor that stopped halfway left behind.
	NNTensorBuffer** tensors[] = {&mInputTensor, &outputTensors[0], &outputTensors[1], &outputTensors[2]};
	for (NNTensorBuffer** tensor : tensors) {
		if (*tensor)
			Adapter<decltype(NNTensorBufferDestroy)>(libWrapper, "NNTensorBufferDestroy", *tensor);
		*tensor = nullptr;
	}
	tensorsAllocated = false;
	kx::LogStepTime("NpuNetwork::ReleaseTensor", start);
	return 0;
}

bool NpuNetwork::QuantizeInput(uint8_t* inputData, int64_t n)
{
	switch (modelType) {
	case CODE_DETECT:
	case SUPER_RESOLUTION:
	case CODE_CLASSITY:
	case GRAPH_CLASSITY: break;
	default: KX_LOGE("model type error"); return true;
	}
	// A run on stale or missing input bytes would hand back results for another picture.
	if (!inputData || !inputBuffer) {
		KX_LOGE("Received a nullptr");
		return false;
	}
	// These two types take inputs in 0..255, so 127.5 becomes 128. The other two take 0..1, where
	// 1.0 gives 255 and 0.5 gives 127, since 0.5 * 254.99998 + 0.5 stays just below 128.
	if (modelType == CODE_DETECT || modelType == SUPER_RESOLUTION)
		Fp32ToUint8Pixels(inputBuffer, inputData, n);
	else
		Fp32ToUint8Unit(inputBuffer, inputData, n);
	KX_LOGD("n is %d, c is %d, h is %d,w is %d", inputShape[0], inputShape[1], inputShape[2], inputShape[3]);
	return true;
}

int32_t NpuNetwork::RunModel()
{
	KX_LOGD("NpuNetwork::RunModel(): %d", tensorsAllocated ? 1 : 0);
	if (!tensorsAllocated) {
		int32_t result = AllocateTensor();
		if (result != 0)
			return result;
	}
	kx::TimeStamp start = kx::Now();
	int64_t n = ShapeElements(inputShape);
	KX_LOGD("inputSize is %d", int(n));
	using GetData = decltype(NNTensorBufferGetData);
	auto* inputData =
		static_cast<uint8_t*>(Adapter<GetData>(libWrapper, "NNTensorBufferGetData", nullptr, mInputTensor));
	// Addresses are collected here but reach outputUint8Buffer only after a successful run, so a
	// failed run leaves the previously published pointers unchanged.
	uint8_t* outputData[kMaxOutputs] = {};
	for (int32_t i = 0; i < outputNum && i < kMaxOutputs; ++i) {
		outputData[i] =
			static_cast<uint8_t*>(Adapter<GetData>(libWrapper, "NNTensorBufferGetData", nullptr, outputTensors[i]));
		KX_LOGD("outputData[cnt] addr_ %d is %p ", i, static_cast<void*>(outputData[i]));
	}
	if (!QuantizeInput(inputData, n))
		return -1;
	kx::LogStepTime("qnn quantized Fp32ToUint8:", start);

	start = kx::Now();
	KX_LOGD("NNModelRun outputCnt is %d", outputNum);
	int result = Adapter<decltype(NNModelRun)>(libWrapper, "NNModelRun", -1, mAiModelManager, modelName.c_str(),
	                                           &mInputTensor, 1, outputTensors, outputNum, kRunTimeout);
	if (result != 0) {
		KX_LOGE("NpuNetwork::NNModelRun run failed, ret is %d \n", result);
		return -1;
	}
	KX_LOGI("time model name is %s", modelName.c_str());
	kx::LogStepTime("time qnn run:", start);
	start = kx::Now();
	for (int32_t i = 0; i < outputNum && i < kMaxOutputs; ++i) {
		if (modelType > GRAPH_CLASSITY) {
			KX_LOGE("modelType %d not support NPU", modelType);
			continue;
		}
		// No bytes are copied: the pointer refers to the output tensor's own memory and is valid
		// only while that tensor exists.
		outputUint8Buffer[i] = outputData[i];
		KX_LOGD("outputCnt is %d", outputNum);
		KX_LOGD("outputUint8Buffer[i] addr_ %d is %p ", i, static_cast<void*>(outputUint8Buffer[i]));
	}
	kx::LogStepTime("qnn dequantized:", start);
	return 0;
}

int32_t NpuNetwork::RunTask(NetWorkBuffer& input)
{
	if (!tensorsAllocated) {
		int32_t result = AllocateTensor();
		if (result != 0)
			return result;
	}
	kx::TimeStamp start = kx::Now();
	auto* inputData = static_cast<uint8_t*>(
		Adapter<decltype(NNTensorBufferGetData)>(libWrapper, "NNTensorBufferGetData", nullptr, mInputTensor));
	// The caller's floats are read directly and inputBuffer is not used. input.data must hold at
	// least ShapeElements(inputShape) floats in 0..1.
	const auto* source = static_cast<const float*>(input.data);
	if (!inputData || !source) {
		KX_LOGE("Received a nullptr");
		return -1;
	}
	Fp32ToUint8Unit(source, inputData, ShapeElements(inputShape));
	kx::LogStepTime("crnn qnn quantized:", start);
	start = kx::Now();
	// The model is addressed by this fixed name instead of modelName, and one output is requested
	// whatever outputNum says.
	int result = Adapter<decltype(NNModelRun)>(libWrapper, "NNModelRun", -1, mAiModelManager, "DocDetect",
	                                           &mInputTensor, 1, outputTensors, 1, kRunTimeout);
	kx::LogStepTime("crnn qnn run:", start);
	if (result != 0) {
		KX_LOGE("NpuNetwork::NNModelRun run failed.\n");
		return -1;
	}
	return 0;
}

int32_t NpuNetwork::EnqueueTask(NetWorkBuffer& input, NetWorkBuffer& output)
{
	int32_t result = RunTask(input);
	if (result != 0)
		return result;
	// The caller receives a pointer into the tensor, not a copy, so it must be done with the data
	// before the tensors are released.
	output.data =
		Adapter<decltype(NNTensorBufferGetData)>(libWrapper, "NNTensorBufferGetData", nullptr, outputTensors[0]);
	return 0;
}

int32_t NpuNetwork::EnqueueTaskSnpe(NetWorkBuffer& input, std::vector<NetWorkBuffer>& outputs)
{
	int32_t result = RunTask(input);
	if (result != 0)
		return result;
	// The smallest of the three limits wins: with 5 entries and an outputNum of 2, entries 0 and 1
	// are set and the rest keep their old data pointers.
	for (size_t i = 0; i < outputs.size() && i < size_t(kMaxOutputs) && int32_t(i) < outputNum; ++i)
		outputs[i].data =
			Adapter<decltype(NNTensorBufferGetData)>(libWrapper, "NNTensorBufferGetData", nullptr, outputTensors[i]);
	return 0;
}

int32_t NpuNetwork::UnloadModel()
{
	if (!mAiModelManager || !loadedFlag.load())
		return 0;
	KX_LOGI("UnloadModel netWork type is %d", modelType);
	// Tensors go first, while the manager they were created with still exists; then the model is
	// unloaded and the manager destroyed. Clearing the pointer and loadedFlag makes a second call
	// return 0 at once.
	ReleaseTensor();
	Adapter<decltype(NNModelUnload)>(libWrapper, "NNModelUnload", mAiModelManager);
	Adapter<decltype(NNModelManagerDestroy)>(libWrapper, "NNModelManagerDestroy", mAiModelManager);
	mAiModelManager = nullptr;
	// The output bytes belonged to the tensors just destroyed.
	for (uint8_t*& bytes : outputUint8Buffer)
		bytes = nullptr;
	loadedFlag.store(false);
	return 0;
}

float* NpuNetwork::GetInputBuffer(int32_t index)
{
	return index >= 0 && index < inputNum ? inputBuffer : nullptr;
}

float* NpuNetwork::GetOutputBuffer(int32_t index, TensorShape* shape)
{
	// A rejected index returns before shape is written, so the caller's shape keeps its old value.
	if (index < 0 || index >= outputNum || index >= kMaxOutputs)
		return nullptr;
	if (shape)
		*shape = outputShapes[index];
	return outputBuffer[index];
}

uint8_t* NpuNetwork::GetOutputUint8Buffer(int32_t index, TensorShape* shape)
{
	if (index < 0 || index >= outputNum || index >= kMaxOutputs)
		return nullptr;
	if (shape)
		*shape = outputShapes[index];
	return outputUint8Buffer[index];
}

void NpuNetwork::GetInputOutputShape(TensorShape* in, TensorShape* out, int32_t nIn, int32_t nOut)
{
	if (in && nIn != 0)
		for (int32_t i = 0; i < nIn && i < 1; ++i)
			in[i] = inputShape;
	// Fills at most kMaxOutputs entries without consulting outputNum: an nOut of 5 writes three
	// shapes and leaves the last two entries as they were.
	if (out && nOut != 0)
		for (int32_t i = 0; i < nOut && i < kMaxOutputs; ++i)
			out[i] = outputShapes[i];
}

int32_t NpuNetwork::GetInputLayers()
{
	return inputNum;
}

int32_t NpuNetwork::GetOutputLayers()
{
	return outputNum;
}
