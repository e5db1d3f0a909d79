// SPDX-License-Identifier: Apache-2.0
#include "inference/ImageResolutionBase.h"

#include "foundation/Timing.h"
#include "inference/NetworkTable.h"
#include "inference/TensorConvert.h"
#include "inference/UnitLoader.h"
#include "platform/SecureCopy.h"

#include <new>

namespace {

// Enlarges an image region with the super-resolution network and returns the result either as
// floats or as bytes. Each ImageResolutionDetect overload loads and sets up the network if needed,
// then calls the ImageResolutionInference overload with the same output type. Both copy the input
// into the network's own buffer, run the model and read output 0; they part only in how they
// convert its bytes. The derived unit owns the network, and the base class works on whichever
// network it is given.
constexpr const kx::net::Geometry& kNet = kx::net::kSuperResolution;
constexpr size_t kInputBytes = size_t(kNet.input.Elements()) * sizeof(float);
// The height serves as the width too, so the conversions below hold only for a square output.
constexpr int32_t kOutputSide = kNet.outputs[0].h;
constexpr float kScale = kNet.outputs[0].scale;

constexpr UnitLoadTexts kLoadTexts = {"Load ImageResolution NPU models", true, "Load ImageResolutionNpu model",
                                      "load ImageResolutionNpu model failed, ret: %d", "ImageResolutionNpu SetupModel fail",
                                      101};
constexpr UnitLoadTexts kOnDemandFloatTexts = {"Load ImageResolutionNpu models", false, "Load ImageResolutionNpu model",
                                               "load ImageResolutionNpu model failed, ret: %d",
                                               "ImageResolutionNpu SetupModel fail", -1};
constexpr UnitLoadTexts kOnDemandByteTexts = {"Load ImageResolution NPU models", true, "Load ImageResolutionNpu model",
                                              "load ImageResolutionNpu failed, ret: %d", "ImageResolutionNpu SetupModel fail",
                                              101};

} // namespace

int32_t ImageResolutionBase::Init()
{
	return 0;
}

int32_t ImageResolutionBase::ImageResolutionDetect(float*, float*, int32_t)
{
	KX_LOGD("Detect error: base class virtual function");
	return -1;
}

int32_t ImageResolutionBase::ImageResolutionDetect(float*, uint8_t*, int32_t)
{
	KX_LOGD("Detect error: base class virtual function");
	return -1;
}

bool ImageResolutionBase::GetLoadFlag()
{
	return true;
}

ImageResolutionBase::~ImageResolutionBase() = default;

// The count is ignored. The caller must supply kInputBytes bytes of input and room for 192 * 192 =
// 36,864 floats, which is 147,456 bytes.
int32_t ImageResolutionBase::ImageResolutionInference(Network& network, float* input, float* output, int32_t)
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
	kx::LogStepTime("image resolution time", start);
	KX_LOGD("run model ret: %d", result);
	if (result != 0) {
		KX_LOGE("run db model fail");
		return result;
	}
	// The network's output is quantized bytes even for the float result, so it is fetched as
	// uint8_t and dequantized below with the registered offset and scale.
	const uint8_t* bytes = network.GetOutputUint8Buffer(0, nullptr);
	if (!bytes) {
		KX_LOGE("Int8ToFP32 Received a nullptr");
		return -1;
	}
	Uint8ToFP32(kOutputSide, kOutputSide, 1, bytes, output, kNet.outputs[0].offset, kScale);
	return 0;
}

// The same run without dequantizing: output receives the network's raw byte values, so 36,864
// bytes of room are enough.
int32_t ImageResolutionBase::ImageResolutionInference(Network& network, const float* input, uint8_t* output, int32_t)
{
	KX_LOGI("ImageResolutionInference uint");
	float* staging = network.GetInputBuffer(0);
	if (!staging) {
		KX_LOGD("fail to get inputbuffer");
		return -1;
	}
	if (kx::memcpy_s(staging, kInputBytes, input, kInputBytes) != 0) {
		KX_LOGE("memcpy_s FAIL");
		return -1;
	}
	kx::TimeStamp start = kx::Now();
	int32_t result = network.RunModel();
	KX_LOGD("run model ret: %d", result);
	kx::LogStepTime("ocrTime detection model run time:", start);
	if (result != 0) {
		KX_LOGD("run db model fail");
		return result;
	}
	const uint8_t* bytes = network.GetOutputUint8Buffer(0, nullptr);
	if (!bytes) {
		KX_LOGI("Text detct confOutputBuffer get nullptr");
		return -1;
	}
	// With a single channel, both layouts hold the values in the same order, so no pixel changes
	// place.
	Uint8NhwcToNchw(kOutputSide, kOutputSide, 1, bytes, output);
	return 0;
}

ImageResolutionNpu::ImageResolutionNpu()
{
	// Must precede the first load, which finds the model file by this type.
	network.SetModelType(SUPER_RESOLUTION);
}

ImageResolutionNpu::~ImageResolutionNpu() = default;

bool ImageResolutionNpu::GetLoadFlag()
{
	bool flag = network.GetLoadFlag();
	KX_LOGI("ImageResolution Npu GetLoadFlag, flag = %d", flag ? 1 : 0);
	return flag;
}

int32_t ImageResolutionNpu::LoadModel()
{
	// Loading twice is harmless: a loaded network is left as it is and the call reports success.
	if (GetLoadFlag())
		return 0;
	return LoadAndSetUp(network, kLoadTexts);
}

int32_t ImageResolutionNpu::UnloadModel()
{
	// Set-up is undone only for a loaded network, while UnloadModel is called either way and gives
	// the result.
	if (GetLoadFlag())
		network.TeardownModel();
	return network.UnloadModel();
}

int32_t ImageResolutionNpu::ImageResolutionDetect(float* input, float* output, int32_t count)
{
	if (!GetLoadFlag()) {
		// A failed load or set-up ends the call here, before output is touched.
		int32_t result = LoadAndSetUp(network, kOnDemandFloatTexts);
		if (result != 0)
			return result;
	}
	int32_t result = ImageResolutionInference(network, input, output, count);
	if (result != 0) {
		KX_LOGE("Do Resolution Detect failed");
		return result;
	}
	return 0;
}

int32_t ImageResolutionNpu::ImageResolutionDetect(float* input, uint8_t* output, int32_t count)
{
	if (!GetLoadFlag()) {
		int32_t result = LoadAndSetUp(network, kOnDemandByteTexts);
		if (result != 0)
			return result;
	}
	// The type of output picks the byte overload, which takes its input as const.
	int32_t result = ImageResolutionInference(network, static_cast<const float*>(input), output, count);
	if (result != 0) {
		KX_LOGE("Do Resolution Detect failed");
		return result;
	}
	return 0;
}

ImageResolutionBase* GetImageResolutionBase()
{
	return new (std::nothrow) ImageResolutionNpu();
}
