// SPDX-License-Identifier: Apache-2.0
#pragma once

// Feed, run, fetch: the steps every inference unit takes with its network.

#include "inference/Network.h"
#include "inference/UnitTexts.h"

#include <cstddef>
#include <cstdint>

// Copies bytes of input into the network's input buffer and runs it: 0, -1 when the input could
// not be copied, or the run's failure.
int32_t FeedAndRun(Network& network, const void* input, size_t bytes, const UnitRunTexts& texts);

// The bytes of the output layer; null, with the unit's message, when the adapter has none.
const uint8_t* FetchOutput(Network& network, int32_t layer, const UnitRunTexts& texts);
