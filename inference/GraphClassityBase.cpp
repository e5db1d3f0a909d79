// SPDX-License-Identifier: Apache-2.0
#include "inference/GraphClassityBase.h"

#include "foundation/Log.h"
#include "inference/ClassifierRun.h"

#include <new>

namespace {

// Offers image classification through the same helper functions as the code classifier, but with
// its own constants: 224 * 224 * 4 = 200,704 input bytes and two scores. The derived unit owns the
// network and passes it to the helpers, which do the copying, running and loading. The base class
// holds no network and only gives default answers.
constexpr ClassifierModel kModel = {224 * 224 * sizeof(float), 2, -140, 0.16856029629707336f, true,
	{"Load CodeClassityNpu models", true, "Load CodeClassityNpu model", "load CodeClassityNpu model failed, ret: %d", "CodeClassityNpu SetupModel fail", 101},
	{"Load GraphClassityNpu models", false, "Load CodeClassityNpu model", "load CodeClassityNpu model failed, ret: %d", "CodeClassityNpu SetupModel fail", 101}};

} // namespace

GraphClassityBase::~GraphClassityBase() = default;

int32_t GraphClassityBase::Init()
{
	return 0;
}

int32_t GraphClassityBase::Process(float*, float*, int32_t)
{
	KX_LOGD("CodeClassityBase error: base class virtual function");
	return -1;
}

bool GraphClassityBase::GetLoadFlag()
{
	return true;
}

GraphClassityNpu::GraphClassityNpu()
{
	// LoadNpuModel looks up the model by this type, so it must be in place before a load.
	network.SetModelType(GRAPH_CLASSITY);
}

GraphClassityNpu::~GraphClassityNpu() = default;

bool GraphClassityNpu::GetLoadFlag()
{
	bool flag = network.GetLoadFlag();
	KX_LOGI("Graph classity Npu GetLoadFlag, flag = %d", flag ? 1 : 0);
	return flag;
}

int32_t GraphClassityNpu::LoadModel()
{
	return ClassifierLoadModel(network, GetLoadFlag(), kModel);
}

int32_t GraphClassityNpu::UnloadModel()
{
	return ClassifierUnloadModel(network, GetLoadFlag());
}

int32_t GraphClassityNpu::Process(float* input, float* output, int32_t count)
{
	// The flag is read, and logged, before the helper starts, so the helper works with the state
	// at the time of the call.
	return ClassifierProcess(network, GetLoadFlag(), input, output, count, kModel);
}

int32_t GraphClassityNpu::Inference(Network& network, float* input, float* output, int32_t count)
{
	return ClassifierInference(network, input, output, count, kModel);
}

GraphClassityBase* GetGraphClassityBase()
{
	return new (std::nothrow) GraphClassityNpu();
}
