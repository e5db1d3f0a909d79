// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "inference/LibWrapper.h"
#include "inference/NpuNetwork.h"

#include <cstdint>
#include <memory>

// Where model loading finds the engine's adapter wrapper. A failed network initialisation resets
// *slot; networks loaded earlier keep their own reference. Without a slot loading has no wrapper.
void SetEngineLibWrapperSlot(std::shared_ptr<pm::LibWrapper>* slot);

// Reads the model file of the network's type and loads it into the adapter: 0 on success or when
// already loaded, -1 on failure.
int32_t LoadNpuModel(NpuNetwork& network);

// The file's length; 0 for a null path or a file that cannot be opened. Messages go to stdout.
int64_t GetFileLength(const char* path);

// Reads len bytes of the file into buffer: 0 when all arrived, else -1. Messages go to stdout.
int32_t ReadFile(const char* path, void* buffer, int32_t len);
