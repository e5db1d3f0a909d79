// SPDX-License-Identifier: Apache-2.0
#include "inference/ClassifierRun.h"

#include "foundation/Log.h"
#include "inference/TensorConvert.h"
#include "inference/UnitRun.h"

namespace {

// Both classifiers run with the same texts.
constexpr UnitRunTexts kRunTexts = {{kx::platform::LOG_ERROR, "fail to get inputbuffer"},
                                    "clarity score time",
                                    true,
                                    {kx::platform::LOG_ERROR, "run model fail"},
                                    {kx::platform::LOG_ERROR, "fail to get outputscore"}};

} // namespace

// Safe to call repeatedly: a network that already reports loaded is left as it is and the call
// returns 0.
int32_t ClassifierLoadModel(NpuNetwork& network, bool loaded, const ClassifierModel& model)
{
	if (loaded)
		return 0;
	return LoadAndSetUp(network, model.loadTexts);
}

int32_t ClassifierUnloadModel(NpuNetwork& network, bool loaded)
{
	// Teardown applies only to a loaded network and comes before the unload, which runs either way
	// and supplies the result.
	if (loaded)
		network.TeardownModel();
	return network.UnloadModel();
}

int32_t ClassifierProcess(NpuNetwork& network, bool loaded, float* input, float* output, int32_t count,
                          const ClassifierModel& model)
{
	// Loads on first use; a failed load returns its code before input or output is touched.
	if (!loaded) {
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

// The raw score bytes become floats through the model's offset and scale. With model.scores at 6,
// a count of 10 writes 6 floats and a count of 4 writes 4, so output needs room for the smaller
// number.
int32_t ClassifierInference(Network& network, float* input, float* output, int32_t count, const ClassifierModel& model)
{
	int32_t result = FeedAndRun(network, input, model.inputBytes, kRunTexts);
	if (result != 0)
		return result;
	const uint8_t* scores = FetchOutput(network, 0, kRunTexts);
	if (!scores)
		return -1;
	// A model that sets logScores must have at least two scores, since both bytes are read
	// whatever count is.
	if (model.logScores) {
		KX_LOGD("outputscore 0 is %d", scores[0]);
		KX_LOGD("outputscore 1 is %d", scores[1]);
	}
	// The output tensor holds model.scores bytes; a larger count would read past it.
	IntToFloat(output, scores, model.offset, model.scale, count < model.scores ? count : model.scores);
	return 0;
}
