// SPDX-License-Identifier: Apache-2.0
#include "inference/UnitRun.h"

#include "foundation/Log.h"
#include "foundation/Timing.h"
#include "platform/SecureCopy.h"

// Moves a unit's input through its network: FeedAndRun fills the staging buffer and runs the
// model, then FetchOutput hands out the network's own output bytes without copying them.
int32_t FeedAndRun(Network& network, const void* input, size_t bytes, const UnitRunTexts& texts)
{
	float* staging = network.GetInputBuffer(0);
	// With a null text the missing buffer is caught by memcpy_s, which refuses a null destination,
	// so the result is -1 either way.
	if (!staging && texts.noInput.text) {
		LogUnitMessage(texts.noInput);
		return -1;
	}
	if (kx::memcpy_s(staging, bytes, input, bytes) != 0) {
		KX_LOGE("memcpy_s FAIL");
		return -1;
	}
	kx::TimeStamp start = kx::Now();
	int32_t result = network.RunModel();
	if (texts.resultBeforeTiming)
		KX_LOGD("run model ret: %d", result);
	kx::LogStepTime(texts.timingLabel, start);
	if (!texts.resultBeforeTiming)
		KX_LOGD("run model ret: %d", result);
	if (result != 0)
		LogUnitMessage(texts.runFailure);
	return result;
}

const uint8_t* FetchOutput(Network& network, int32_t layer, const UnitRunTexts& texts)
{
	const uint8_t* bytes = network.GetOutputUint8Buffer(layer, nullptr);
	if (!bytes)
		LogUnitMessage(texts.noOutput);
	return bytes;
}
