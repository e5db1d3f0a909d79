// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "BackendTable.h"

#include <memory>
#include <string>

struct pthreadpool;

namespace pmnn {

// How a manager's models run, fixed when the manager is made.
struct BackendConfig
{
	const BackendEntry* backend = &DefaultBackend();
	int threads = 1;
	std::shared_ptr<pthreadpool> pool; // XNNPACK's workers, shared by the manager's models
};

// The configuration KX_ADAPTER_BACKEND and KX_ADAPTER_THREADS ask for, the one place that reads
// them; false with the reason when the backend they name is not available.
bool ConfigFromEnvironment(BackendConfig& config, std::string& error);

} // namespace pmnn
