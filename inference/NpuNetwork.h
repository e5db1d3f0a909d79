// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "inference/LibWrapper.h"
#include "inference/NNAdapter.h"
#include "inference/Network.h"

#include <memory>
#include <string>
#include <vector>

class NpuNetwork;
int32_t LoadNpuModel(NpuNetwork& network);

// A network on the vendor adapter: owns the model manager, the tensors and the float staging
// buffer of the input. Destruction releases the staging buffer but nothing held in the adapter.
class KX_EXPORT NpuNetwork : public Network
{
public:
	NpuNetwork() = default;
	~NpuNetwork() override;
	// A copy would share the staging buffer and free it twice.
	NpuNetwork(const NpuNetwork&) = delete;
	using Network::operator=;
	// Copies the model type only.
	NpuNetwork& operator=(const NpuNetwork& other);

	bool GetInputAndOutputFromModel() override;
	bool SetupModel() override;
	int32_t RunModel() override;
	using Network::RunModel;
	int32_t EnqueueTask(NetWorkBuffer& input, NetWorkBuffer& output) override;
	int32_t EnqueueTaskSnpe(NetWorkBuffer& input, std::vector<NetWorkBuffer>& outputs) override;
	void TeardownModel() override;
	int32_t UnloadModel() override;
	float* GetInputBuffer(int32_t index) override;
	float* GetOutputBuffer(int32_t index, TensorShape* shape) override;
	uint8_t* GetOutputUint8Buffer(int32_t index, TensorShape* shape) override;
	void GetInputOutputShape(TensorShape* in, TensorShape* out, int32_t nIn, int32_t nOut) override;
	int32_t GetInputLayers() override;
	int32_t GetOutputLayers() override;

	bool Init(std::shared_ptr<pm::LibWrapper> wrapper, const std::string& name, ModelType type, NNModelManager* manager,
	          const std::vector<std::string>& inputLayerNames, const std::vector<std::string>& outputLayerNames);
	int32_t AllocateTensor();
	int32_t ReleaseTensor();

protected:
	static constexpr int32_t kMaxOutputs = 3;

	NNTensorBuffer* mInputTensor = nullptr;
	NNTensorBuffer* outputTensors[kMaxOutputs] = {};
	bool tensorsAllocated = false;
	std::shared_ptr<pm::LibWrapper> libWrapper;
	NNModelManager* mAiModelManager = nullptr;
	int32_t inputNum = 0;
	int32_t outputNum = 0;
	TensorShape inputShape = {};
	TensorShape outputShapes[kMaxOutputs] = {};
	float* inputBuffer = nullptr;
	float* outputBuffer[kMaxOutputs] = {};
	uint8_t* outputUint8Buffer[kMaxOutputs] = {};
	std::vector<std::string> inputNames;
	std::vector<std::string> outputNames;
	// netLock is held by the set-up period.
	std::atomic<bool> setupHoldsLock{false};

private:
	friend int32_t LoadNpuModel(NpuNetwork& network);

	NNTensorBuffer* CreateTensor(const TensorShape& shape, const std::string* name, int32_t index);
	bool QuantizeInput(uint8_t* inputData, int64_t n);
	// The document model's task run: quantized input, one output.
	int32_t RunTask(NetWorkBuffer& input);
};
