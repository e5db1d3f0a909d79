// SPDX-License-Identifier: Apache-2.0
#include "inference/ImageResolutionBase.h"

#include "foundation/Log.h"
#include "inference/NetworkTable.h"
#include "inference/TensorConvert.h"
#include "inference/UnitLoader.h"
#include "inference/UnitRun.h"

#include <new>

namespace {

// Enlarges an image region with the super-resolution network and delivers the result as floats or
// as bytes. Each ImageResolutionDetect overload loads the network if needed, then calls the
// ImageResolutionInference overload for its output type, which feeds and runs the network, fetches
// output 0 and converts it. Both overloads share the one network that ImageResolutionNpu owns, so
// a load through either of them, or through LoadModel, serves the other.
constexpr const kx::net::Geometry& kNet = kx::net::kSuperResolution;
constexpr size_t kInputBytes = size_t(kNet.input.Elements()) * sizeof(float);
// Taken from the height and used for the width too, so the output has to be square: 192 x 192
// gives 36,864 values.
constexpr int32_t kOutputSide = kNet.outputs[0].h;
// Only the float output is scaled; the byte output does not use this.
constexpr float kScale = kNet.outputs[0].scale;

using kx::platform::LOG_DEBUG;
using kx::platform::LOG_ERROR;
using kx::platform::LOG_INFO;

constexpr UnitLoadTexts kLoadTexts = {{LOG_INFO, "Load ImageResolution NPU models"},
                                      "Load ImageResolutionNpu model",
                                      "load ImageResolutionNpu model failed, ret: %d",
                                      "ImageResolutionNpu SetupModel fail",
                                      101};
// Used when the float overload has to load. Its opening line is logged at debug level, where the
// other two sets use info.
constexpr UnitLoadTexts kOnDemandFloatTexts = {{LOG_DEBUG, "Load ImageResolutionNpu models"},
                                               "Load ImageResolutionNpu model",
                                               "load ImageResolutionNpu model failed, ret: %d",
                                               "ImageResolutionNpu SetupModel fail",
                                               -1};
constexpr UnitLoadTexts kOnDemandByteTexts = {{LOG_INFO, "Load ImageResolution NPU models"},
                                              "Load ImageResolutionNpu model",
                                              "load ImageResolutionNpu failed, ret: %d",
                                              "ImageResolutionNpu SetupModel fail",
                                              101};
// The float output and the byte output are run with texts of their own.
constexpr UnitRunTexts kFloatRunTexts = {{LOG_ERROR, "fail to get inputbuffer"},
                                         "image resolution time",
                                         false,
                                         {LOG_ERROR, "run db model fail"},
                                         {LOG_ERROR, "Int8ToFP32 Received a nullptr"}};
// A missing input buffer or a failed run is logged at debug level here. With only errors shown,
// the one trace of it is the message from ImageResolutionDetect.
constexpr UnitRunTexts kByteRunTexts = {{LOG_DEBUG, "fail to get inputbuffer"},
                                        "ocrTime detection model run time:",
                                        true,
                                        {LOG_DEBUG, "run db model fail"},
                                        {LOG_INFO, "Text detct confOutputBuffer get nullptr"}};

} // namespace

int32_t ImageResolutionBase::Init()
{
	return 0;
}

// Both base overloads leave output untouched and return -1; ImageResolutionNpu overrides the two
// of them.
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
	// The base has no network to ask; ImageResolutionNpu reports the real state.
	return true;
}

ImageResolutionBase::~ImageResolutionBase() = default;

// Writes the whole enlargement whatever count the caller passes, so output needs room for
// kOutputSide x kOutputSide floats. The network must already be loaded, as this function does not
// check.
int32_t ImageResolutionBase::ImageResolutionInference(Network& network, float* input, float* output, int32_t)
{
	int32_t result = FeedAndRun(network, input, kInputBytes, kFloatRunTexts);
	if (result != 0)
		return result;
	const uint8_t* bytes = FetchOutput(network, 0, kFloatRunTexts);
	// Returns before the conversion, so output keeps its old content on failure.
	if (!bytes)
		return -1;
	Uint8ToFP32(kOutputSide, kOutputSide, 1, bytes, output, kNet.outputs[0].offset, kScale);
	return 0;
}

// Delivers the quantized bytes without applying offset or scale, one byte per pixel.
int32_t ImageResolutionBase::ImageResolutionInference(Network& network, const float* input, uint8_t* output, int32_t)
{
	KX_LOGI("ImageResolutionInference uint");
	int32_t result = FeedAndRun(network, input, kInputBytes, kByteRunTexts);
	if (result != 0)
		return result;
	const uint8_t* bytes = FetchOutput(network, 0, kByteRunTexts);
	if (!bytes)
		return -1;
	// With a single channel both layouts have the same order, so the pixels stay row by row.
	Uint8NhwcToNchw(kOutputSide, kOutputSide, 1, bytes, output);
	return 0;
}

ImageResolutionNpu::ImageResolutionNpu()
{
	// Has to be in place before the first load, which may come from LoadModel or from either
	// detect overload.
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
	// Repeated calls are harmless: a loaded network is not loaded again.
	if (GetLoadFlag())
		return 0;
	return LoadAndSetUp(network, kLoadTexts);
}

int32_t ImageResolutionNpu::UnloadModel()
{
	// Teardown needs a loaded network and goes before the unload. The unload is called in both
	// cases and its result is returned.
	if (GetLoadFlag())
		network.TeardownModel();
	return network.UnloadModel();
}

int32_t ImageResolutionNpu::ImageResolutionDetect(float* input, float* output, int32_t count)
{
	// Only the first call pays for loading; later ones find the flag set until UnloadModel. A
	// failed load returns its code without running the network.
	if (!GetLoadFlag()) {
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
	// The cast matches the parameter's type; the byte output alone already selects this overload.
	int32_t result = ImageResolutionInference(network, static_cast<const float*>(input), output, count);
	if (result != 0) {
		KX_LOGE("Do Resolution Detect failed");
		return result;
	}
	return 0;
}

ImageResolutionBase* GetImageResolutionBase()
{
	// Yields null when memory runs out, so the caller must test the pointer before use.
	return new (std::nothrow) ImageResolutionNpu();
}
