#include "inference/CodeClassityBase.h"

#include "engine/Timing.h"
#include "inference/TensorConvert.h"
#include "inference/UnitLoader.h"
#include "platform/SecureCopy.h"

#include <new>

namespace {

constexpr size_t kInputBytes = 96 * 96 * sizeof(float);
constexpr int32_t kScores = 6;
constexpr int32_t kOffset = -142;
constexpr float kScale = 0.29545193910598755f;

constexpr UnitLoadTexts kLoadTexts = {"Load CodeClassityNpu models", true, "Load CodeClassityNpu model",
                                      "load CodeClassityNpu model failed, ret: %d", "CodeClassityNpu SetupModel fail", 101};
constexpr UnitLoadTexts kOnDemandTexts = {"Load CodeClassityNpu models", false, "Load CodeClassityNpu model",
                                          "load CodeClassityNpu model failed, ret: %d", "CodeClassityNpu SetupModel fail",
                                          101};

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
	return true;
}

CodeClassityNpu::CodeClassityNpu()
{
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
	if (GetLoadFlag())
		return 0;
	return LoadAndSetUp(network, kLoadTexts);
}

int32_t CodeClassityNpu::UnloadModel()
{
	if (GetLoadFlag())
		network.TeardownModel();
	return network.UnloadModel();
}

int32_t CodeClassityNpu::Process(float* input, float* output, int32_t count)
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

int32_t CodeClassityNpu::Inference(Network& network, float* input, float* output, int32_t count)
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
	// The output tensor holds six scores; a larger count would read past it.
	IntToFloat(output, scores, kOffset, kScale, count < kScores ? count : kScores);
	return 0;
}

CodeClassityBase* GetCodeClassityBase()
{
	return new (std::nothrow) CodeClassityNpu();
}
