// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "inference/NetLock.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

enum ModelType : int32_t
{
	CODE_DETECT = 0,
	SUPER_RESOLUTION = 1,
	CODE_CLASSITY = 2,
	GRAPH_CLASSITY = 3,
	MODEL_NONE = 4,
};

// (N, C, H, W)
using TensorShape = std::array<int32_t, 4>;

inline int64_t ShapeElements(const TensorShape& shape)
{
	return int64_t(shape[0]) * shape[1] * shape[2] * shape[3];
}

// A request of the orbit task interface, which no model here serves.
struct _OrbitRequest;

struct NetWorkBuffer
{
	void* data = nullptr;
};

// A loaded model and what it takes to run it. Every operation has a harmless default.
class KX_EXPORT Network
{
public:
	Network() = default;
	Network(const Network&) = delete;
	virtual ~Network();
	// Copies the model type only.
	virtual Network& operator=(const Network& other);
	virtual bool GetInputAndOutputFromModel();
	virtual bool SetupModel();
	virtual int32_t RunModel();
	virtual int32_t RunModel(_OrbitRequest& request);
	virtual void Await();
	virtual int32_t EnqueueTask(NetWorkBuffer& input, NetWorkBuffer& output);
	virtual int32_t EnqueueTaskSnpe(NetWorkBuffer& input, std::vector<NetWorkBuffer>& outputs);
	virtual void TeardownModel();
	virtual int32_t UnloadModel();
	virtual void SetLoadedFlag(bool flag);
	virtual float* GetInputBuffer(int32_t index);
	virtual float* GetOutputBuffer(int32_t index, TensorShape* shape);
	virtual uint8_t* GetOutputUint8Buffer(int32_t index, TensorShape* shape);
	virtual void GetInputOutputShape(TensorShape* in, TensorShape* out, int32_t nIn, int32_t nOut);
	virtual ModelType GetModelType() const;
	virtual void SetModelType(ModelType type);
	virtual bool GetLoadFlag();
	virtual int32_t GetInputLayers();
	virtual int32_t GetOutputLayers();

protected:
	std::string modelName;
	std::atomic<bool> loadedFlag{false};
	ModelType modelType = MODEL_NONE;
	kx::NetLock netLock;
};

// Forwarders to the virtual operations.
bool SetupModel(Network& network);
int32_t RunModel(Network& network);
void TearDownModel(Network& network);
int32_t UnloadModel(Network& network);
