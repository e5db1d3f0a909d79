// SPDX-License-Identifier: Apache-2.0
#include "LoadedModel.h"

#include "NetGraph.h"
#include "OnnxGraph.h"

#include <cstdlib>
#include <cstring>

namespace pmnn {

const char* BackendName(BackendKind kind)
{
	switch (kind) {
	case BackendKind::kXnnpack: return "xnnpack";
	case BackendKind::kOnednn: return "onednn";
	case BackendKind::kOpenCv: return "opencv";
	}
	return "?";
}

// oneDNN's JIT kernels (AVX-512 here) run our networks fastest on x86-64; on 64-bit Arm oneDNN 2.6
// has JIT convolutions only for SVE, while XNNPACK's NEON kernels are made for phone cores. Both
// agree with OpenCV within a step on both (docs/benchmarks.md, "The adapter's backends").
BackendKind DefaultBackend()
{
#if defined(__x86_64__)
	return OnednnAvailable() ? BackendKind::kOnednn : BackendKind::kXnnpack;
#else
	return BackendKind::kXnnpack;
#endif
}

bool BackendFromEnvironment(BackendKind& kind, std::string& name)
{
	const char* text = getenv("KX_ADAPTER_BACKEND");
	kind = DefaultBackend();
	name = text == nullptr ? "" : text;
	if (name.empty())
		return true;
	for (BackendKind k : {BackendKind::kXnnpack, BackendKind::kOnednn, BackendKind::kOpenCv})
		if (name == BackendName(k)) {
			kind = k;
			return k != BackendKind::kOnednn || OnednnAvailable();
		}
	return false;
}

bool LoadedModel::load(const uint8_t* data, size_t size, const BackendConfig& config, std::string& error)
{
	ModelContainer container;
	if (!ParseModelContainer(data, size, container, error))
		return false;
	if (config.kind == BackendKind::kOpenCv) {
		backend_ = CreateOpenCvBackend(container, error);
	} else {
		OnnxGraph onnx;
		NetGraph graph;
		if (!ParseOnnx(container.graph, container.graphSize, onnx, error) ||
		    !BuildNetGraph(onnx, container.inputs[0], container.outputs, graph, error)) {
			error = std::string(BackendName(config.kind)) + " backend: " + error;
			return false;
		}
		if (config.kind == BackendKind::kXnnpack)
			backend_ = CreateXnnpackBackend(container, graph, config.pool.get(), error);
		else
			backend_ = CreateOnednnBackend(container, graph, config.threads, error);
	}
	if (!backend_)
		return false;
	name_ = container.modelName;
	inputs_ = container.inputs;
	outputs_ = container.outputs;
	return true;
}

bool LoadedModel::run(const uint8_t* in, const std::vector<uint8_t*>& out, std::string& error)
{
	return backend_->run(in, out, error);
}

} // namespace pmnn
