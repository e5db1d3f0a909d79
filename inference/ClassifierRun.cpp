// SPDX-License-Identifier: Apache-2.0
#include "inference/ClassifierRun.h"

#include "foundation/Log.h"
#include "foundation/Timing.h"
#include "inference/TensorConvert.h"
#include "platform/SecureCopy.h"

// Loads, unloads and runs a classification network for the unit that owns it. The unit passes in
// the loaded state, and ClassifierProcess sets up an unloaded network before it runs.
// ClassifierInference then copies the input in, runs the model and turns its byte scores into
// floats.
int32_t ClassifierLoadModel(NpuNetwork& network, bool loaded, const ClassifierModel& model)
{
	if (loaded)
		return 0;
	return LoadAndSetUp(network, model.loadTexts);
}

int32_t ClassifierUnloadModel(NpuNetwork& network, bool loaded)
{
	// Teardown is only for a loaded network, and it comes before the unload; UnloadModel is called
	// either way.
	if (loaded)
		network.TeardownModel();
	return network.UnloadModel();
}

int32_t ClassifierProcess(NpuNetwork& network, bool loaded, float* input, float* output, int32_t count,
                          const ClassifierModel& model)
{
	if (!loaded) {
		// A failed setup returns its own code here, before output is touched.
		int32_t result = LoadAndSetUp(network, model.onDemandTexts);
		if (result != 0)
			return result;
	}
	int32_t result = ClassifierInference(network, input, output, count, model);
	if (result != 0) {
		KX_LOGE("Do CodeClassification failed");
		return result;
	}
	return 0;
}

int32_t ClassifierInference(Network& network, float* input, float* output, int32_t count, const ClassifierModel& model)
{
	float* staging = network.GetInputBuffer(0);
	if (!staging) {
		KX_LOGE("fail to get inputbuffer");
		return -1;
	}
	// The copy length comes from the model, not from count, so input must hold at least
	// model.inputBytes bytes; count limits only the scores written.
	if (kx::memcpy_s(staging, model.inputBytes, input, model.inputBytes) != 0) {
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
	if (model.logScores) {
		KX_LOGD("outputscore 0 is %d", scores[0]);
		KX_LOGD("outputscore 1 is %d", scores[1]);
	}
	// The output tensor holds model.scores bytes; a larger count would read past it.
	IntToFloat(output, scores, model.offset, model.scale, count < model.scores ? count : model.scores);
	return 0;
}
