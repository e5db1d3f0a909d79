// SPDX-License-Identifier: Apache-2.0
// The network as one XNNPACK subgraph in (N, H, W, C) layout, the container's own byte order, so
// input and output need no transposition. Weights are reordered once at load.
#include "AdapterLog.h"
#include "BackendConfig.h"
#include "NetGraph.h"

#include <pthreadpool.h>
#include <xnnpack.h>

#include <limits>

namespace pmnn {

namespace {

const float kInf = std::numeric_limits<float>::infinity();

const char* StatusName(xnn_status status)
{
	switch (status) {
	case xnn_status_success: return "xnn_status_success";
	case xnn_status_uninitialized: return "xnn_status_uninitialized";
	case xnn_status_invalid_parameter: return "xnn_status_invalid_parameter";
	case xnn_status_invalid_state: return "xnn_status_invalid_state";
	case xnn_status_unsupported_parameter: return "xnn_status_unsupported_parameter";
	case xnn_status_unsupported_hardware: return "xnn_status_unsupported_hardware";
	case xnn_status_out_of_memory: return "xnn_status_out_of_memory";
	}
	return "an unknown xnn_status";
}

// True on success, else false with what failed and the status's name.
bool Succeeded(xnn_status status, const std::string& what, std::string& error)
{
	if (status == xnn_status_success)
		return true;
	error = what + " (" + StatusName(status) + ")";
	return false;
}

xnn_status InitializeOnce()
{
	static const xnn_status status = xnn_initialize(nullptr);
	return status;
}

struct SubgraphDeleter
{
	void operator()(xnn_subgraph* s) const
	{
		if (xnn_status status = xnn_delete_subgraph(s); status != xnn_status_success)
			LogError("XNNPACK cannot delete a subgraph (%s)", StatusName(status));
	}
};
struct RuntimeDeleter
{
	void operator()(xnn_runtime* r) const
	{
		if (xnn_status status = xnn_delete_runtime(r); status != xnn_status_success)
			LogError("XNNPACK cannot delete a runtime (%s)", StatusName(status));
	}
};

IoBuffer Buffer(std::vector<float>& values, const NetShape& s)
{
	return IoBuffer{values.data(), Layout::kNhwc, s.n, s.c, s.h, s.w};
}

class XnnpackBackend : public Backend
{
public:
	bool build(const NetGraph& g, pthreadpool* pool, std::string& error);
	IoBuffer input() override { return Buffer(input_, inputShape_); }
	bool run(std::string& error) override;
	IoBuffer output(size_t k) override { return Buffer(results_[k], outputShapes_[k]); }

private:
	bool defineValues(const NetGraph& g, std::string& error);
	bool defineOp(const NetOp& op, const NetGraph& g, std::string& error);
	// One function per operation kind; each returns XNNPACK's status.
	xnn_status convolution(const NetOp& op, const NetShape& x, const NetShape& y);
	xnn_status deconvolution(const NetOp& op, const NetShape& x, const NetShape& y);
	xnn_status upsample(const NetOp& op, const NetShape& x);
	xnn_status add(const NetOp& op);
	xnn_status relu(const NetOp& op);
	xnn_status globalAveragePool(const NetOp& op);
	xnn_status dense(const NetOp& op, const NetShape& x, const NetShape& y);
	xnn_status staticTensor(std::vector<size_t> dims, std::vector<float> data, uint32_t& tensor);
	bool setUp(pthreadpool* pool, std::string& error);
	uint32_t id(int value) const { return ids_[size_t(value)]; }
	float low(const NetOp& op) const { return op.relu ? 0.0f : -kInf; }

	std::unique_ptr<xnn_subgraph, SubgraphDeleter> subgraph_;
	std::vector<uint32_t> ids_;
	// Static tensors stay alive as long as the runtime that may read them.
	std::vector<std::unique_ptr<std::vector<float>>> statics_;
	NetShape inputShape_;
	std::vector<NetShape> outputShapes_;
	std::vector<float> input_;
	std::vector<std::vector<float>> results_;
	std::unique_ptr<xnn_runtime, RuntimeDeleter> runtime_;
};

xnn_status XnnpackBackend::staticTensor(std::vector<size_t> dims, std::vector<float> data, uint32_t& tensor)
{
	statics_.push_back(std::make_unique<std::vector<float>>(std::move(data)));
	return xnn_define_tensor_value(subgraph_.get(), xnn_datatype_fp32, dims.size(), dims.data(), statics_.back()->data(),
	                               XNN_INVALID_VALUE_ID, 0, &tensor);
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

xnn_status XnnpackBackend::convolution(const NetOp& op, const NetShape& x, const NetShape& y)
{
	uint32_t w = XNN_INVALID_VALUE_ID, b = XNN_INVALID_VALUE_ID;
	xnn_status status = staticTensor({size_t(y.c), size_t(op.kernelH), size_t(op.kernelW), size_t(x.c)},
	                                 OhwiWeights(op, size_t(x.c), size_t(y.c), false), w);
	if (status == xnn_status_success)
		status = staticTensor({size_t(y.c)}, op.bias, b);
	if (status != xnn_status_success)
		return status;
	return xnn_define_convolution_2d(subgraph_.get(), uint32_t(op.padTop), uint32_t(op.padRight), uint32_t(op.padBottom),
	                                 uint32_t(op.padLeft), uint32_t(op.kernelH), uint32_t(op.kernelW), uint32_t(op.strideH),
	                                 uint32_t(op.strideW), uint32_t(op.dilationH), uint32_t(op.dilationW), 1, size_t(x.c),
	                                 size_t(y.c), low(op), kInf, id(op.inputs[0]), w, b, id(op.output), 0);
}

xnn_status XnnpackBackend::deconvolution(const NetOp& op, const NetShape& x, const NetShape& y)
{
	uint32_t w = XNN_INVALID_VALUE_ID, b = XNN_INVALID_VALUE_ID;
	xnn_status status = staticTensor({size_t(y.c), size_t(op.kernelH), size_t(op.kernelW), size_t(x.c)},
	                                 OhwiWeights(op, size_t(x.c), size_t(y.c), true), w);
	if (status == xnn_status_success)
		status = staticTensor({size_t(y.c)}, op.bias, b);
	if (status != xnn_status_success)
		return status;
	return xnn_define_deconvolution_2d(subgraph_.get(), uint32_t(op.padTop), uint32_t(op.padRight), uint32_t(op.padBottom),
	                                   uint32_t(op.padLeft), 0, 0, uint32_t(op.kernelH), uint32_t(op.kernelW),
	                                   uint32_t(op.strideH), uint32_t(op.strideW), uint32_t(op.dilationH),
	                                   uint32_t(op.dilationW), 1, size_t(x.c), size_t(y.c), low(op), kInf,
	                                   id(op.inputs[0]), w, b, id(op.output), 0);
}

// Nearest enlargement by f: a per-channel transposed convolution, f x f kernel of ones, stride f;
// every output is one input value times 1, so exact.
xnn_status XnnpackBackend::upsample(const NetOp& op, const NetShape& x)
{
	const size_t f = size_t(op.factor);
	uint32_t w = XNN_INVALID_VALUE_ID;
	if (xnn_status status = staticTensor({size_t(x.c), f, f, 1}, std::vector<float>(size_t(x.c) * f * f, 1.0f), w);
	    status != xnn_status_success)
		return status;
	return xnn_define_deconvolution_2d(subgraph_.get(), 0, 0, 0, 0, 0, 0, uint32_t(f), uint32_t(f), uint32_t(f),
	                                   uint32_t(f), 1, 1, uint32_t(x.c), 1, 1, -kInf, kInf, id(op.inputs[0]), w,
	                                   XNN_INVALID_VALUE_ID, id(op.output), 0);
}

xnn_status XnnpackBackend::add(const NetOp& op)
{
	return xnn_define_add2(subgraph_.get(), low(op), kInf, id(op.inputs[0]), id(op.inputs[1]), id(op.output), 0);
}

xnn_status XnnpackBackend::relu(const NetOp& op)
{
	return xnn_define_clamp(subgraph_.get(), 0.0f, kInf, id(op.inputs[0]), id(op.output), 0);
}

xnn_status XnnpackBackend::globalAveragePool(const NetOp& op)
{
	return xnn_define_global_average_pooling_2d(subgraph_.get(), low(op), kInf, id(op.inputs[0]), id(op.output), 0);
}

xnn_status XnnpackBackend::dense(const NetOp& op, const NetShape& x, const NetShape& y)
{
	uint32_t w = XNN_INVALID_VALUE_ID, b = XNN_INVALID_VALUE_ID;
	xnn_status status = staticTensor({size_t(y.c), x.elements() / size_t(x.n)}, op.weights, w);
	if (status == xnn_status_success)
		status = staticTensor({size_t(y.c)}, op.bias, b);
	if (status != xnn_status_success)
		return status;
	return xnn_define_fully_connected(subgraph_.get(), low(op), kInf, id(op.inputs[0]), w, b, id(op.output),
	                                  x.flat ? 0 : XNN_FLAG_TENSORFLOW_RESHAPE_2D);
}

bool XnnpackBackend::defineOp(const NetOp& op, const NetGraph& g, std::string& error)
{
	const NetShape& x = g.values[size_t(op.inputs[0])];
	const NetShape& y = g.values[size_t(op.output)];
	xnn_status status = xnn_status_invalid_parameter;
	switch (op.kind) {
	case NetOp::kConv: status = convolution(op, x, y); break;
	case NetOp::kConvTranspose: status = deconvolution(op, x, y); break;
	case NetOp::kUpsample: status = upsample(op, x); break;
	case NetOp::kAdd: status = add(op); break;
	case NetOp::kRelu: status = relu(op); break;
	case NetOp::kGlobalAveragePool: status = globalAveragePool(op); break;
	case NetOp::kDense: status = dense(op, x, y); break;
	}
	return Succeeded(status, std::string("XNNPACK refuses the ") + OpName(op.kind) + " operation", error);
}

// Every value of the graph; the input is external value 0, output k external value k + 1.
bool XnnpackBackend::defineValues(const NetGraph& g, std::string& error)
{
	ids_.assign(g.values.size(), XNN_INVALID_VALUE_ID);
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
		if (!Succeeded(xnn_define_tensor_value(subgraph_.get(), xnn_datatype_fp32, dims.size(), dims.data(), nullptr,
		                                       external, flags, &ids_[v]),
		               "XNNPACK refuses tensor " + std::to_string(v), error))
			return false;
	}
	return true;
}

bool XnnpackBackend::setUp(pthreadpool* pool, std::string& error)
{
	xnn_runtime* runtime = nullptr;
	if (!Succeeded(xnn_create_runtime_v2(subgraph_.get(), pool, 0, &runtime),
	               "XNNPACK cannot make a runtime for the graph", error))
		return false;
	runtime_.reset(runtime);
	input_.assign(inputShape_.elements(), 0.0f);
	std::vector<xnn_external_value> external{{0, input_.data()}};
	results_.resize(outputShapes_.size());
	for (size_t k = 0; k < outputShapes_.size(); ++k) {
		results_[k].assign(outputShapes_[k].elements(), 0.0f);
		external.push_back({uint32_t(k + 1), results_[k].data()});
	}
	return Succeeded(xnn_setup_runtime(runtime, external.size(), external.data()), "XNNPACK cannot set up the runtime",
	                 error);
}

bool XnnpackBackend::build(const NetGraph& g, pthreadpool* pool, std::string& error)
{
	if (!Succeeded(InitializeOnce(), "XNNPACK does not run on this processor", error))
		return false;
	xnn_subgraph* raw = nullptr;
	if (!Succeeded(xnn_create_subgraph(uint32_t(1 + g.outputs.size()), 0, &raw), "XNNPACK cannot make a subgraph", error))
		return false;
	subgraph_.reset(raw);
	if (!defineValues(g, error))
		return false;
	for (const NetOp& op : g.ops)
		if (!defineOp(op, g, error))
			return false;
	inputShape_ = g.values[size_t(g.input)];
	for (int v : g.outputs)
		outputShapes_.push_back(g.values[size_t(v)]);
	if (!setUp(pool, error))
		return false;
	// The runtime keeps what it needs of the subgraph.
	subgraph_.reset();
	return true;
}

bool XnnpackBackend::run(std::string& error)
{
	return Succeeded(xnn_invoke_runtime(runtime_.get()), "XNNPACK could not run the graph", error);
}

bool Available()
{
	return InitializeOnce() == xnn_status_success;
}

// XNNPACK's workers for the configured threads; none for one thread, which runs on the caller's.
void Prepare(BackendConfig& config)
{
	if (config.threads != 1)
		config.pool = std::shared_ptr<pthreadpool>(pthreadpool_create(size_t(config.threads)), pthreadpool_destroy);
}

std::unique_ptr<Backend> Create(const BackendSource& source, const BackendConfig& config, std::string& error)
{
	auto backend = std::make_unique<XnnpackBackend>();
	if (!backend->build(*source.graph, config.pool.get(), error))
		return nullptr;
	return backend;
}

} // namespace

extern const BackendEntry kXnnpackBackend = {BackendKind::kXnnpack, "xnnpack", true, &Available, &Prepare, &Create};

} // namespace pmnn
