// SPDX-License-Identifier: Apache-2.0
// The network as one XNNPACK subgraph in (N, H, W, C) layout, the container's own byte order, so
// input and output bytes need no transposition. Weights are reordered once at load.
#include "Backend.h"

#include "NetGraph.h"
#include "Quantization.h"

#include <pthreadpool.h>
#include <xnnpack.h>

#include <limits>

namespace pmnn {

namespace {

bool Initialized()
{
	static const xnn_status status = xnn_initialize(nullptr);
	return status == xnn_status_success;
}

struct SubgraphDeleter
{
	void operator()(xnn_subgraph* s) const { xnn_delete_subgraph(s); }
};
struct RuntimeDeleter
{
	void operator()(xnn_runtime* r) const { xnn_delete_runtime(r); }
};

class XnnpackBackend : public Backend
{
public:
	bool build(const ModelContainer& container, const NetGraph& g, pthreadpool* pool, std::string& error);
	bool run(const uint8_t* in, const std::vector<uint8_t*>& out, std::string& error) override;

private:
	bool define(xnn_subgraph* s, const NetGraph& g, std::vector<uint32_t>& ids, std::string& error);
	uint32_t staticTensor(xnn_subgraph* s, std::vector<size_t> dims, std::vector<float> data);

	std::vector<TensorDecl> inputs_, outputs_;
	// Static tensors stay alive as long as the runtime that may read them.
	std::vector<std::unique_ptr<std::vector<float>>> statics_;
	std::vector<float> input_;
	std::vector<std::vector<float>> results_;
	std::unique_ptr<xnn_runtime, RuntimeDeleter> runtime_;
};

uint32_t XnnpackBackend::staticTensor(xnn_subgraph* s, std::vector<size_t> dims, std::vector<float> data)
{
	statics_.push_back(std::make_unique<std::vector<float>>(std::move(data)));
	uint32_t id = XNN_INVALID_VALUE_ID;
	if (xnn_define_tensor_value(s, xnn_datatype_fp32, dims.size(), dims.data(), statics_.back()->data(),
	                            XNN_INVALID_VALUE_ID, 0, &id) != xnn_status_success)
		return XNN_INVALID_VALUE_ID;
	return id;
}

// (O, I, kH, kW) or, transposed, (I, O, kH, kW) to XNNPACK's (O, kH, kW, I).
std::vector<float> OhwiWeights(const NetOp& op, size_t in, size_t out, bool transposed)
{
	const size_t kh = size_t(op.kernelH), kw = size_t(op.kernelW);
	std::vector<float> w(op.weights.size());
	for (size_t o = 0; o < out; ++o)
		for (size_t i = 0; i < in; ++i)
			for (size_t y = 0; y < kh; ++y)
				for (size_t x = 0; x < kw; ++x) {
					const size_t from = transposed ? ((i * out + o) * kh + y) * kw + x : ((o * in + i) * kh + y) * kw + x;
					w[((o * kh + y) * kw + x) * in + i] = op.weights[from];
				}
	return w;
}

bool XnnpackBackend::define(xnn_subgraph* s, const NetGraph& g, std::vector<uint32_t>& ids, std::string& error)
{
	const float inf = std::numeric_limits<float>::infinity();
	ids.assign(g.values.size(), XNN_INVALID_VALUE_ID);
	for (size_t v = 0; v < g.values.size(); ++v) {
		const NetShape& shape = g.values[v];
		std::vector<size_t> dims = shape.flat ? std::vector<size_t>{size_t(shape.n), size_t(shape.c)}
		                                      : std::vector<size_t>{size_t(shape.n), size_t(shape.h), size_t(shape.w), size_t(shape.c)};
		uint32_t external = XNN_INVALID_VALUE_ID, flags = 0;
		if (int(v) == g.input) {
			external = 0;
			flags = XNN_VALUE_FLAG_EXTERNAL_INPUT;
		}
		for (size_t k = 0; k < g.outputs.size(); ++k)
			if (g.outputs[k] == int(v)) {
				external = uint32_t(k + 1);
				flags |= XNN_VALUE_FLAG_EXTERNAL_OUTPUT;
			}
		if (xnn_define_tensor_value(s, xnn_datatype_fp32, dims.size(), dims.data(), nullptr, external, flags,
		                            &ids[v]) != xnn_status_success) {
			error = "XNNPACK refuses tensor " + std::to_string(v);
			return false;
		}
	}
	for (const NetOp& op : g.ops) {
		const NetShape& x = g.values[size_t(op.inputs[0])];
		const NetShape& y = g.values[size_t(op.output)];
		const float lo = op.relu ? 0.0f : -inf;
		const uint32_t in = ids[size_t(op.inputs[0])], out = ids[size_t(op.output)];
		xnn_status status = xnn_status_invalid_parameter;
		switch (op.kind) {
		case NetOp::kConv:
		case NetOp::kConvTranspose: {
			const bool transposed = op.kind == NetOp::kConvTranspose;
			const uint32_t w = staticTensor(s, {size_t(y.c), size_t(op.kernelH), size_t(op.kernelW), size_t(x.c)},
			                                OhwiWeights(op, size_t(x.c), size_t(y.c), transposed));
			const uint32_t b = staticTensor(s, {size_t(y.c)}, op.bias);
			if (w == XNN_INVALID_VALUE_ID || b == XNN_INVALID_VALUE_ID)
				break;
			if (transposed)
				status = xnn_define_deconvolution_2d(s, uint32_t(op.padTop), uint32_t(op.padRight), uint32_t(op.padBottom),
				                                     uint32_t(op.padLeft), 0, 0, uint32_t(op.kernelH), uint32_t(op.kernelW),
				                                     uint32_t(op.strideH), uint32_t(op.strideW), uint32_t(op.dilationH),
				                                     uint32_t(op.dilationW), 1, size_t(x.c), size_t(y.c), lo, inf, in, w, b,
				                                     out, 0);
			else
				status = xnn_define_convolution_2d(s, uint32_t(op.padTop), uint32_t(op.padRight), uint32_t(op.padBottom),
				                                   uint32_t(op.padLeft), uint32_t(op.kernelH), uint32_t(op.kernelW),
				                                   uint32_t(op.strideH), uint32_t(op.strideW), uint32_t(op.dilationH),
				                                   uint32_t(op.dilationW), 1, size_t(x.c), size_t(y.c), lo, inf, in, w, b,
				                                   out, 0);
			break;
		}
		case NetOp::kUpsample: {
			// Nearest enlargement by f: a per-channel transposed convolution, f x f kernel of ones,
			// stride f; every output is one input value times 1, so exact.
			const size_t f = size_t(op.factor);
			const uint32_t w = staticTensor(s, {size_t(x.c), f, f, 1}, std::vector<float>(size_t(x.c) * f * f, 1.0f));
			if (w == XNN_INVALID_VALUE_ID)
				break;
			status = xnn_define_deconvolution_2d(s, 0, 0, 0, 0, 0, 0, uint32_t(f), uint32_t(f), uint32_t(f), uint32_t(f), 1,
			                                     1, uint32_t(x.c), 1, 1, -inf, inf, in, w, XNN_INVALID_VALUE_ID, out, 0);
			break;
		}
		case NetOp::kAdd:
			status = xnn_define_add2(s, lo, inf, in, ids[size_t(op.inputs[1])], out, 0);
			break;
		case NetOp::kRelu:
			status = xnn_define_clamp(s, 0.0f, inf, in, out, 0);
			break;
		case NetOp::kGlobalAveragePool:
			status = xnn_define_global_average_pooling_2d(s, lo, inf, in, out, 0);
			break;
		case NetOp::kDense: {
			const uint32_t w = staticTensor(s, {size_t(y.c), x.elements() / size_t(x.n)}, op.weights);
			const uint32_t b = staticTensor(s, {size_t(y.c)}, op.bias);
			if (w == XNN_INVALID_VALUE_ID || b == XNN_INVALID_VALUE_ID)
				break;
			status = xnn_define_fully_connected(s, lo, inf, in, w, b, out, x.flat ? 0 : XNN_FLAG_TENSORFLOW_RESHAPE_2D);
			break;
		}
		}
		if (status != xnn_status_success) {
			error = std::string("XNNPACK refuses the ") + OpName(op.kind) + " operation";
			return false;
		}
	}
	return true;
}

bool XnnpackBackend::build(const ModelContainer& container, const NetGraph& g, pthreadpool* pool, std::string& error)
{
	if (!Initialized()) {
		error = "XNNPACK does not run on this processor";
		return false;
	}
	inputs_ = container.inputs;
	outputs_ = container.outputs;
	xnn_subgraph* raw = nullptr;
	if (xnn_create_subgraph(uint32_t(1 + g.outputs.size()), 0, &raw) != xnn_status_success) {
		error = "XNNPACK cannot make a subgraph";
		return false;
	}
	std::unique_ptr<xnn_subgraph, SubgraphDeleter> subgraph(raw);
	std::vector<uint32_t> ids;
	if (!define(raw, g, ids, error))
		return false;
	xnn_runtime* runtime = nullptr;
	if (xnn_create_runtime_v2(raw, pool, 0, &runtime) != xnn_status_success) {
		error = "XNNPACK cannot make a runtime for the graph";
		return false;
	}
	runtime_.reset(runtime);
	input_.assign(inputs_[0].elementCount(), 0.0f);
	std::vector<xnn_external_value> external{{0, input_.data()}};
	results_.resize(outputs_.size());
	for (size_t k = 0; k < outputs_.size(); ++k) {
		results_[k].assign(outputs_[k].elementCount(), 0.0f);
		external.push_back({uint32_t(k + 1), results_[k].data()});
	}
	if (xnn_setup_runtime(runtime, external.size(), external.data()) != xnn_status_success) {
		error = "XNNPACK cannot set up the runtime";
		return false;
	}
	return true;
}

bool XnnpackBackend::run(const uint8_t* in, const std::vector<uint8_t*>& out, std::string& error)
{
	DequantizeBytes(inputs_[0], in, input_.data());
	if (xnn_invoke_runtime(runtime_.get()) != xnn_status_success) {
		error = "XNNPACK could not run the graph";
		return false;
	}
	for (size_t k = 0; k < outputs_.size(); ++k)
		QuantizeBytes(outputs_[k], results_[k].data(), out[k]);
	return true;
}

} // namespace

std::shared_ptr<pthreadpool> CreateXnnpackPool(int threads)
{
	if (threads == 1)
		return nullptr;
	return std::shared_ptr<pthreadpool>(pthreadpool_create(size_t(threads)), pthreadpool_destroy);
}

std::unique_ptr<Backend> CreateXnnpackBackend(const ModelContainer& container, const NetGraph& graph,
                                              pthreadpool* pool, std::string& error)
{
	auto backend = std::make_unique<XnnpackBackend>();
	if (!backend->build(container, graph, pool, error))
		return nullptr;
	return backend;
}

} // namespace pmnn
