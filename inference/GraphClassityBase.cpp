#include "inference/GraphClassityBase.h"

#include "engine/Timing.h"
#include "inference/TensorConvert.h"
#include "inference/UnitLoader.h"
#include "platform/SecureCopy.h"

#include <new>

namespace {

constexpr size_t kInputBytes = 224 * 224 * sizeof(float);
constexpr int32_t kScores = 2;
constexpr int32_t kOffset = -140;
constexpr float kScale = 0.16856029629707336f;

constexpr UnitLoadTexts kLoadTexts = {"Load CodeClassityNpu models", true, "Load CodeClassityNpu model",
                                      "load CodeClassityNpu model failed, ret: %d", "CodeClassityNpu SetupModel fail", 101};
constexpr UnitLoadTexts kOnDemandTexts = {"Load GraphClassityNpu models", false, "Load CodeClassityNpu model",
                                          "load CodeClassityNpu model failed, ret: %d", "CodeClassityNpu SetupModel fail",
                                          101};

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
	if (GetLoadFlag())
		return 0;
	return LoadAndSetUp(network, kLoadTexts);
}

int32_t GraphClassityNpu::UnloadModel()
{
	if (GetLoadFlag())
		network.TeardownModel();
	return network.UnloadModel();
}

int32_t GraphClassityNpu::Process(float* input, float* output, int32_t count)
{
	if (!GetLoadFlag()) {
		int32_t result = LoadAndSetUp(network, kOnDemandTexts);
		if (result != 0)
			return result;
	}
	int32_t result = Inference(network, input, output, count);
	if (result != 0) {
		KX_LOGE("Do CodeClassification failed");
		return result;
	}
	return 0;
}

int32_t GraphClassityNpu::Inference(Network& network, float* input, float* output, int32_t count)
{
	float* staging = network.GetInputBuffer(0);
	if (!staging) {
		KX_LOGE("fail to get inputbuffer");
		return -1;
	}
	if (kx::memcpy_s(staging, kInputBytes, input, kInputBytes) != 0) {
		KX_LOGE("memcpy_s FAIL");
		return -1;
	}
	kx::TimeStamp start = kx::Now();
	int32_t result = network.RunModel();
	KX_LOGD("run model ret: %d", result);
	kx::LogStepTime("clarity score time", start);
	if (result != 0) {
		KX_LOGE("run model fail");
		return result;
	}
	const uint8_t* scores = network.GetOutputUint8Buffer(0, nullptr);
	if (!scores) {
		KX_LOGE("fail to get outputscore");
		return -1;
	}
	KX_LOGD("outputscore 0 is %d", scores[0]);
	KX_LOGD("outputscore 1 is %d", scores[1]);
	// The output tensor holds two scores; a larger count would read past it.
	IntToFloat(output, scores, kOffset, kScale, count < kScores ? count : kScores);
	return 0;
}

GraphClassityBase* GetGraphClassityBase()
{
	return new (std::nothrow) GraphClassityNpu();
}
