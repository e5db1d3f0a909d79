// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "NetGraph.h"

#include <string>

namespace pmnn {

// Checks that the lowered graph's 8-bit operations can run so (every input 8-bit, weights with
// scales, an 8-bit Resize or lone ReLU keeping its input's quantization, no scales on the weights
// of a float operation), then gives the weighted ones their integer weights and biases. False with
// the node and the reason otherwise.
bool PrepareQuantizedOps(NetGraph& g, std::string& error);

// w / scale rounded half away from zero to -127..127 (NaN to 0): one 8-bit weight.
int8_t WeightInteger(float w, float scale);

} // namespace pmnn
