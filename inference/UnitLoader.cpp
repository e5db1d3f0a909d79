// SPDX-License-Identifier: Apache-2.0
#include "inference/UnitLoader.h"

#include "foundation/Timing.h"
#include "inference/ModelLoader.h"

// Times the load on its own, then sets the network up. A failed load returns before SetupModel, so
// there is nothing to tear down.
int32_t LoadAndSetUp(NpuNetwork& network, const UnitLoadTexts& texts)
{
	LogUnitMessage(texts.loadMessage);
	kx::TimeStamp start = kx::Now();
	int32_t result = LoadNpuModel(network);
	kx::LogStepTime(texts.timingLabel, start);
	if (result != 0) {
		// loadFailure serves as the format string itself and must consume one int.
		KX_LOGE(texts.loadFailure, result);
		return result;
	}
	if (network.SetupModel())
		return 0;
	KX_LOGE("%s", texts.setupFailure);
	network.TeardownModel();
	return texts.setupFailureResult;
}
