// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "inference/NpuNetwork.h"

#include <cstdint>

// The messages and results with which a classification or super-resolution unit loads its model.
struct UnitLoadTexts
{
	const char* loadMessage;
	bool loadMessageIsInfo; // else debug
	const char* timingLabel;
	const char* loadFailure; // with the load's result
	const char* setupFailure;
	int32_t setupFailureResult;
};

// Loads and sets up the network: the load's non-zero result, or setupFailureResult after a failed
// set-up (the network is torn down and stays loaded), or 0.
int32_t LoadAndSetUp(NpuNetwork& network, const UnitLoadTexts& texts);
