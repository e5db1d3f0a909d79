// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "inference/NpuNetwork.h"
#include "inference/UnitTexts.h"

#include <cstdint>

// Loads and sets up the network: the load's non-zero result, or setupFailureResult after a failed
// set-up (the network is torn down and stays loaded), or 0.
int32_t LoadAndSetUp(NpuNetwork& network, const UnitLoadTexts& texts);
