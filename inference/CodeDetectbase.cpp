// SPDX-License-Identifier: Apache-2.0
#include "inference/CodeDetectbase.h"

#include "foundation/Timing.h"
#include "inference/NetworkTable.h"
#include "inference/TensorConvert.h"
#include "inference/UnitRun.h"
#include "platform/SecureCopy.h"

#include <vector>

namespace {

// Runs the code detection network and returns its output heads as one continuous run of floats.
// CodeDetect loads the network on first use and calls DoCodeDetect, which reads the tensor shapes,
// feeds and runs the network, then dequantizes head after head with the offset and scale of this
// geometry. CodeDetectbase supplies failing defaults, while CodeDetectNpu owns the network.
constexpr const kx::net::Geometry& kNet = kx::net::kCodeDetect;
constexpr size_t kInputBytes = size_t(kNet.input.Elements()) * sizeof(float);
// Upper limit on the floats written over all heads; the caller's output must have room for this
// many.
constexpr int64_t kOutputValues = kNet.OutputElements();
// The copy into the input buffer checks the buffer itself.
constexpr UnitRunTexts kRunTexts = {{kx::platform::LOG_ERROR, nullptr},
                                    "run code detect model time",
                                    false,
                                    {kx::platform::LOG_ERROR, "run code detect model fail"},
                                    {kx::platform::LOG_INFO, "confOutputBuffer get nullptr"}};

} // namespace

CodeDetectbase::~CodeDetectbase() = default;

int32_t CodeDetectbase::Init()
{
	return 0;
}

int32_t CodeDetectbase::CodeDetect(float*, float*, int32_t)
{
	KX_LOGE("Encode error: base class virtual function");
	return -1;
}

// CodeDetectNpu does not override this overload, so asking it for byte output also ends here with
// -1.
int32_t CodeDetectbase::CodeDetect(float*, uint8_t*, int32_t)
{
	KX_LOGE("Encode error: base class virtual function");
	return -1;
}

bool CodeDetectbase::GetLoadFlag()
{
	return true;
}

int32_t CodeDetectbase::DoCodeDetect(Network& network, float* input, float* output, int32_t)
{
	int32_t inputLayers = network.GetInputLayers();
	int32_t outputLayers = network.GetOutputLayers();
	TensorShape inputShapes[1] = {};
	TensorShape outputShapes[3] = {};
	network.GetInputOutputShape(inputShapes, outputShapes, inputLayers, outputLayers);

	int32_t result = FeedAndRun(network, input, kInputBytes, kRunTexts);
	if (result != 0)
		return result;

	// Position in output, counted in floats. Heads of 100, 50 and 10 values would start at 0, 100
	// and 150.
	int64_t written = 0;
	// The bound of 3 matches the entries of outputShapes, whatever layer count the network
	// reports.
	for (int32_t j = 0; j < outputLayers && j < 3; ++j) {
		// A failure at a later head returns -1 with the earlier heads already written, so output
		// is only meaningful when the result is 0.
		const uint8_t* bytes = FetchOutput(network, j, kRunTexts);
		if (!bytes)
			return -1;
		int64_t n = ShapeElements(outputShapes[j]);
		// The caller's buffer holds the three heads of the registered model and no more.
		if (n < 0 || written + n > kOutputValues) {
			KX_LOGE("memcpy_s FAIL");
			return -1;
		}
		// Dequantized into a buffer of its own first, so that output is reached only through the
		// checked copy.
		std::vector<float> head(static_cast<size_t>(n));
		Uint8ToFP32(int32_t(n), bytes, head.data(), kNet.outputs[j].offset, kNet.outputs[j].scale);
		size_t size = size_t(n) * sizeof(float);
		// A null output is handed on as null, not as null plus an offset, which would hide it from
		// the copy's check.
		if (kx::memcpy_s(output ? output + written : nullptr, size, head.data(), size) != 0) {
			KX_LOGE("memcpy_s FAIL");
			return -1;
		}
		written += n;
	}
	return 0;
}

CodeDetectNpu::CodeDetectNpu()
{
	network.SetModelType(CODE_DETECT);
}

CodeDetectNpu::~CodeDetectNpu() = default;

int32_t CodeDetectNpu::Init()
{
	return 0;
}

bool CodeDetectNpu::GetLoadFlag()
{
	bool flag = network.GetLoadFlag();
	KX_LOGI("code detect base GetLoadFlag, flag = %d", flag ? 1 : 0);
	return flag;
}

int32_t CodeDetectNpu::LoadModel()
{
	if (GetLoadFlag()) {
		KX_LOGI("EdgeDetectNpu model already loadedret: %d", 0);
		return 0;
	}
	KX_LOGD("Load edge detect models");
	kx::TimeStamp start = kx::Now();
	// Here a failed load returns its own code before set-up is tried; the on-demand path in
	// CodeDetect tries set-up first.
	int32_t result = LoadNpuModel(network);
	kx::LogStepTime("Load edge detect model", start);
	if (result != 0) {
		KX_LOGE("load edge detect model failed, ret: %d", result);
		return result;
	}
	start = kx::Now();
	if (!network.SetupModel()) {
		KX_LOGD("edge detection SetupModel fail");
		return -1;
	}
	kx::LogStepTime("edge detection SetupModel cost time", start);
	return 0;
}

int32_t CodeDetectNpu::UnloadModel()
{
	int32_t result = network.UnloadModel();
	network.TeardownModel();
	return result;
}

int32_t CodeDetectNpu::CodeDetect(float* input, float* output, int32_t count)
{
	if (!GetLoadFlag()) {
		KX_LOGD("Load CodeDetectBolt models");
		kx::TimeStamp start = kx::Now();
		int32_t result = LoadNpuModel(network);
		kx::LogStepTime("Load CodeDetectBolt model", start);
		// Set-up is tested first, so a failed load is reported as a failed set-up.
		if (!network.SetupModel()) {
			KX_LOGE("code detection SetupModel fail");
			return -1;
		}
		// Reached with an error only if set-up succeeded even though the load reported a failure.
		if (result != 0) {
			KX_LOGE("load code detect model failed, ret: %d", result);
			return result;
		}
	}
	int32_t result = DoCodeDetect(network, input, output, count);
	if (result != 0) {
		KX_LOGE("do code detect failed");
		return result;
	}
	return 0;
}

CodeDetectbase* GetCodeDetect()
{
	// Null on allocation failure, not an exception.
	return new (std::nothrow) CodeDetectNpu();
}
