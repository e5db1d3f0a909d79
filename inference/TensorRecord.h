// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "inference/NNAdapter.h"
#include "inference/Network.h"

#include <cstdint>

// A tensor record for the adapter. Loading and tensor creation order a registry shape (N, C, H, W)
// differently; order names, for each record position, the shape element that goes there.
inline NNTensorBufferConfig TensorRecord(const TensorShape& shape, const int (&order)[4], const char* name,
                                         int32_t index)
{
	NNTensorBufferConfig config{};
	for (int i = 0; i < 4; ++i)
		config.dims[i] = shape[static_cast<size_t>(order[i])];
	config.attr16 = 0;
	config.attr20 = 4;
	config.attr24 = 1;
	config.name = name;
	config.index = index;
	return config;
}

constexpr int kLoadRecordOrder[4] = {0, 2, 3, 1};   // (N, H, W, C)
constexpr int kCreateRecordOrder[4] = {0, 1, 3, 2}; // (N, C, W, H)
