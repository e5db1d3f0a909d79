// SPDX-License-Identifier: Apache-2.0
#include "LoadedModel.h"

#include "NetGraph.h"
#include "OnnxGraph.h"
#include "Quantization.h"

namespace pmnn {

namespace {

bool Lower(const ModelContainer& container, NetGraph& graph, std::string& error)
{
	OnnxGraph onnx;
	return ParseOnnx(container.graph, container.graphSize, onnx, error)
	       && BuildNetGraph(onnx, container.inputs[0], container.outputs, container.quant, graph, error);
}

} // namespace

bool LoadedModel::load(const uint8_t* data, size_t size, const BackendConfig& config, std::string& error)
{
	ModelContainer container;
	if (!ParseModelContainer(data, size, container, error))
		return false;
	// The section stays unread where the network runs its float graph: the file's float reference.
	if (!RunsInEightBits(config, container.modelName))
		container.quant = QuantSection();
	const BackendEntry& entry = *config.backend;
	NetGraph graph;
	if (entry.lowersGraph && !Lower(container, graph, error)) {
		error = std::string(entry.name) + " backend: " + error;
		return false;
	}
	backend_ = entry.create(BackendSource{container, entry.lowersGraph ? &graph : nullptr}, config, error);
	if (!backend_)
		return false;
	name_ = container.modelName;
	inputs_ = container.inputs;
	outputs_ = container.outputs;
	if (!SameShape(backend_->input(), inputs_[0])) {
		error = "the backend's input is not tensor " + inputs_[0].name;
		return false;
	}
	return outputsMatch(error);
}

// Checked at load and after every run: a backend that reads the ONNX graph itself (OpenCV) may
// compute other shapes than the container declares.
bool LoadedModel::outputsMatch(std::string& error)
{
	for (size_t k = 0; k < outputs_.size(); ++k)
		if (!SameShape(backend_->output(k), outputs_[k])) {
			error = "output " + outputs_[k].name + " of model " + name_ + " does not have the declared shape";
			return false;
		}
	return true;
}

bool LoadedModel::run(const uint8_t* in, const std::vector<uint8_t*>& out, std::string& error)
{
	ReadInput(inputs_[0], in, backend_->input());
	// The shapes are checked again before any byte goes to out, whose arrays are sized from the
	// declared shapes.
	if (!backend_->run(error) || !outputsMatch(error))
		return false;
	for (size_t k = 0; k < outputs_.size(); ++k)
		WriteOutput(outputs_[k], backend_->output(k), out[k]);
	return true;
}

} // namespace pmnn
