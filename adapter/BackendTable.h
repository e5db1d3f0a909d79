// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Backend.h"
#include "ModelContainer.h"

#include <memory>
#include <string>

namespace pmnn {

struct BackendConfig;
struct NetGraph;

enum class BackendKind
{
	kXnnpack,
	kOnednn,
	kOpenCv
};

// What a backend builds its network from: the container, and for a backend that runs the
// adapter's own lowering its graph (null otherwise).
struct BackendSource
{
	const ModelContainer& container;
	const NetGraph* graph;
};

// One backend. Adding one is a row of the table (BackendTable.cpp) and its files.
struct BackendEntry
{
	BackendKind kind;
	const char* name;    // as KX_ADAPTER_BACKEND names it
	bool lowersGraph;    // built from the adapter's NetGraph rather than from the ONNX bytes
	bool (*available)(); // compiled in and usable on this processor
	// What the models of one manager share (XNNPACK's workers), set up with the manager; may be null.
	void (*prepare)(BackendConfig& config);
	std::unique_ptr<Backend> (*create)(const BackendSource& source, const BackendConfig& config, std::string& error);
};

// Defined with each backend.
extern const BackendEntry kXnnpackBackend;
extern const BackendEntry kOnednnBackend;
extern const BackendEntry kOpenCvBackend;

// The backend of this name, null for a name that is none.
const BackendEntry* FindBackend(const std::string& name);

// The first available of this processor architecture's preferred backends.
const BackendEntry& DefaultBackend();

// Whether the backend runs this network (by its container's model name) faster in 8 bits than in
// float, so that an 8-bit file of it is run in 8 bits there.
bool FasterInEightBits(const BackendEntry& backend, const std::string& model);

// The available backends' names, comma-separated, for messages.
std::string AvailableBackendNames();

} // namespace pmnn
