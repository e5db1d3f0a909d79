// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ModelContainer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pthreadpool;

namespace pmnn {

struct NetGraph;

// What runs a loaded network: quantized input bytes in, quantized output bytes out.
class Backend
{
public:
	virtual ~Backend() = default;
	// in: the input's bytes; out: one byte array per output, each elementCount() long.
	virtual bool run(const uint8_t* in, const std::vector<uint8_t*>& out, std::string& error) = 0;
};

enum class BackendKind { kXnnpack, kOnednn, kOpenCv };

// How a manager's models run, fixed when the manager is made.
struct BackendConfig
{
	BackendKind kind = BackendKind::kOpenCv;
	int threads = 1;                    // KX_ADAPTER_THREADS, else 1
	std::shared_ptr<pthreadpool> pool; // XNNPACK's workers, shared by the manager's models
};

// The backend KX_ADAPTER_BACKEND names, DefaultBackend() when unset or empty; false for a name
// that is no backend of this build.
BackendKind DefaultBackend();
bool BackendFromEnvironment(BackendKind& kind, std::string& name);
const char* BackendName(BackendKind kind);
bool OnednnAvailable();

// XNNPACK's workers for threads threads; null for one thread, which runs on the
// caller's.
std::shared_ptr<pthreadpool> CreateXnnpackPool(int threads);

std::unique_ptr<Backend> CreateOpenCvBackend(const ModelContainer& container, std::string& error);
std::unique_ptr<Backend> CreateXnnpackBackend(const ModelContainer& container, const NetGraph& graph,
                                              pthreadpool* pool, std::string& error);
std::unique_ptr<Backend> CreateOnednnBackend(const ModelContainer& container, const NetGraph& graph, int threads,
                                             std::string& error);

} // namespace pmnn
