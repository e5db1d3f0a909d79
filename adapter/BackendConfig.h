// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "BackendTable.h"

#include <memory>
#include <string>

struct pthreadpool;

namespace pmnn {

// Which networks of 8-bit files run in 8 bits (KX_ADAPTER_INT8): those the backend runs faster
// so (the table of BackendTable.cpp), every one, or none (each file's float graph).
enum class EightBitChoice
{
	kFaster,
	kAll,
	kNone
};

// How a manager's models run, fixed when the manager is made.
struct BackendConfig
{
	const BackendEntry* backend = &DefaultBackend();
	int threads = 1;
	EightBitChoice eightBit = EightBitChoice::kFaster;
	std::shared_ptr<pthreadpool> pool; // XNNPACK's workers, shared by the manager's models
};

// Whether this model's 8-bit section is used under the configuration.
bool RunsInEightBits(const BackendConfig& config, const std::string& model);

// The configuration KX_ADAPTER_BACKEND, KX_ADAPTER_THREADS and KX_ADAPTER_INT8 ask for, the one
// place that reads them; false with the reason when one names what is not available.
bool ConfigFromEnvironment(BackendConfig& config, std::string& error);

} // namespace pmnn
