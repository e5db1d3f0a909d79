// SPDX-License-Identifier: Apache-2.0
#include "inference/CodeClassityBase.h"

#include "foundation/Log.h"
#include "inference/ClassifierRun.h"

#include <new>

namespace {

// Wraps one network behind a load, process and unload interface, with the work done by the shared
// Classifier functions under the constants below. The base class supplies default answers, while
// the derived unit owns the network. Load, unload and process hand that network over together with
// its current loaded flag. One input is 96 * 96 * 4 = 36,864 bytes.
constexpr ClassifierModel kModel = {96 * 96 * sizeof(float), 6, -142, 0.29545193910598755f, false,
	{"Load CodeClassityNpu models", true, "Load CodeClassityNpu model", "load CodeClassityNpu model failed, ret: %d", "CodeClassityNpu SetupModel fail", 101},
	{"Load CodeClassityNpu models", false, "Load CodeClassityNpu model", "load CodeClassityNpu model failed, ret: %d", "CodeClassityNpu SetupModel fail", 101}};

} // namespace

CodeClassityBase::~CodeClassityBase() = default;

int32_t CodeClassityBase::Init()
{
	return 0;
}

int32_t CodeClassityBase::Process(float*, float*, int32_t)
{
	KX_LOGD("CodeClassityBase error: base class virtual function");
	return -1;
}

bool CodeClassityBase::GetLoadFlag()
{
	// The base owns no network to ask; the derived unit overrides this with the network's real
	// state.
	return true;
}

CodeClassityNpu::CodeClassityNpu()
{
	// Set before any load, because LoadNpuModel finds the model file and the registry entry
	// through this type.
	network.SetModelType(CODE_CLASSITY);
}

CodeClassityNpu::~CodeClassityNpu() = default;

bool CodeClassityNpu::GetLoadFlag()
{
	bool flag = network.GetLoadFlag();
	KX_LOGI("code classity Npu GetLoadFlag, flag = %d", flag ? 1 : 0);
	return flag;
}

int32_t CodeClassityNpu::LoadModel()
{
	return ClassifierLoadModel(network, GetLoadFlag(), kModel);
}

int32_t CodeClassityNpu::UnloadModel()
{
	return ClassifierUnloadModel(network, GetLoadFlag());
}

int32_t CodeClassityNpu::Process(float* input, float* output, int32_t count)
{
	return ClassifierProcess(network, GetLoadFlag(), input, output, count, kModel);
}

int32_t CodeClassityNpu::Inference(Network& network, float* input, float* output, int32_t count)
{
	return ClassifierInference(network, input, output, count, kModel);
}

CodeClassityBase* GetCodeClassityBase()
{
	return new (std::nothrow) CodeClassityNpu();
}
