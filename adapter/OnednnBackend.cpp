// SPDX-License-Identifier: Apache-2.0
// The network as a list of oneDNN primitives over (N, H, W, C) buffers, the container's own byte
// order; the primitives choose their weights' layout, reordered once at load. oneDNN threads
// with OpenMP, whose thread count belongs to the calling thread, so each run sets it.
#include "Backend.h"

#include "NetGraph.h"
#include "Quantization.h"

#include <dnnl.hpp>
#include <omp.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace pmnn {

bool OnednnAvailable()
{
	return true;
}

namespace {

using dnnl::memory;
using tag = dnnl::memory::format_tag;
using dt = dnnl::memory::data_type;

class OnednnBackend : public Backend
{
public:
	OnednnBackend() : engine_(dnnl::engine::kind::cpu, 0), stream_(engine_) {}
	bool build(const ModelContainer& container, const NetGraph& g, int threads, std::string& error);
	bool run(const uint8_t* in, const std::vector<uint8_t*>& out, std::string& error) override;

private:
	memory::desc imageDesc(const NetShape& s) const
	{
		if (s.flat)
			return memory::desc({s.n, s.c}, dt::f32, tag::nc);
		return memory::desc({s.n, s.c, s.h, s.w}, dt::f32, tag::nhwc);
	}
	// Constant weights in the primitive's chosen layout.
	memory weights(const memory::desc& wanted, const memory::desc& given, const std::vector<float>& data);
	void add(const NetOp& op, const NetGraph& g);

	dnnl::engine engine_;
	dnnl::stream stream_;
	int threads_ = 0;
	std::vector<TensorDecl> inputs_, outputs_;
	std::vector<memory> values_;
	std::vector<memory> constants_;
	std::vector<std::pair<dnnl::primitive, std::unordered_map<int, memory>>> steps_;
	int input_ = -1;
	std::vector<int> outputValues_;
};

memory OnednnBackend::weights(const memory::desc& wanted, const memory::desc& given, const std::vector<float>& data)
{
	memory user(given, engine_, const_cast<float*>(data.data()));
	memory w(wanted, engine_);
	dnnl::reorder(user, w).execute(stream_, user, w);
	stream_.wait();
	constants_.push_back(w);
	return w;
}

dnnl::primitive_attr ReluAttr(bool relu)
{
	dnnl::primitive_attr attr;
	if (relu) {
		dnnl::post_ops ops;
		ops.append_eltwise(1.0f, dnnl::algorithm::eltwise_relu, 0.0f, 0.0f);
		attr.set_post_ops(ops);
	}
	return attr;
}

void OnednnBackend::add(const NetOp& op, const NetGraph& g)
{
	const NetShape& x = g.values[size_t(op.inputs[0])];
	const NetShape& y = g.values[size_t(op.output)];
	memory& src = values_[size_t(op.inputs[0])];
	memory& dst = values_[size_t(op.output)];
	const memory::dims strides{op.strideH, op.strideW}, padL{op.padTop, op.padLeft}, padR{op.padBottom, op.padRight};
	const memory::dims dilates{op.dilationH - 1, op.dilationW - 1};
	const dnnl::primitive_attr attr = ReluAttr(op.relu);
	switch (op.kind) {
	case NetOp::kConv:
	case NetOp::kConvTranspose: {
		const bool transposed = op.kind == NetOp::kConvTranspose;
		const memory::dims wdims{y.c, x.c, op.kernelH, op.kernelW};
		const memory::desc wAny(wdims, dt::f32, tag::any), bDesc({y.c}, dt::f32, tag::x);
		memory::desc wWanted;
		dnnl::primitive p;
		if (transposed) {
			dnnl::deconvolution_forward::primitive_desc pd(
				dnnl::deconvolution_forward::desc(dnnl::prop_kind::forward_inference, dnnl::algorithm::deconvolution_direct,
				                                  src.get_desc(), wAny, bDesc, dst.get_desc(), strides, dilates, padL, padR),
				attr, engine_);
			wWanted = pd.weights_desc();
			p = dnnl::deconvolution_forward(pd);
		} else {
			dnnl::convolution_forward::primitive_desc pd(
				dnnl::convolution_forward::desc(dnnl::prop_kind::forward_inference, dnnl::algorithm::convolution_direct,
				                                src.get_desc(), wAny, bDesc, dst.get_desc(), strides, dilates, padL, padR),
				attr, engine_);
			wWanted = pd.weights_desc();
			p = dnnl::convolution_forward(pd);
		}
		// ONNX keeps a transposed convolution's weights as (I, O, kH, kW).
		memory w = weights(wWanted, memory::desc(wdims, dt::f32, transposed ? tag::iohw : tag::oihw), op.weights);
		memory b = weights(bDesc, bDesc, op.bias);
		steps_.push_back({p, {{DNNL_ARG_SRC, src}, {DNNL_ARG_WEIGHTS, w}, {DNNL_ARG_BIAS, b}, {DNNL_ARG_DST, dst}}});
		break;
	}
	case NetOp::kUpsample: {
		dnnl::resampling_forward::primitive_desc pd(
			dnnl::resampling_forward::desc(dnnl::prop_kind::forward_inference, dnnl::algorithm::resampling_nearest,
			                               src.get_desc(), dst.get_desc()),
			engine_);
		steps_.push_back({dnnl::resampling_forward(pd), {{DNNL_ARG_SRC, src}, {DNNL_ARG_DST, dst}}});
		break;
	}
	case NetOp::kAdd: {
		memory& other = values_[size_t(op.inputs[1])];
		dnnl::binary::primitive_desc pd(
			dnnl::binary::desc(dnnl::algorithm::binary_add, src.get_desc(), other.get_desc(), dst.get_desc()), attr, engine_);
		steps_.push_back({dnnl::binary(pd), {{DNNL_ARG_SRC_0, src}, {DNNL_ARG_SRC_1, other}, {DNNL_ARG_DST, dst}}});
		break;
	}
	case NetOp::kRelu: {
		dnnl::eltwise_forward::primitive_desc pd(
			dnnl::eltwise_forward::desc(dnnl::prop_kind::forward_inference, dnnl::algorithm::eltwise_relu, src.get_desc(),
			                            0.0f, 0.0f),
			engine_);
		steps_.push_back({dnnl::eltwise_forward(pd), {{DNNL_ARG_SRC, src}, {DNNL_ARG_DST, dst}}});
		break;
	}
	case NetOp::kGlobalAveragePool: {
		dnnl::pooling_forward::primitive_desc pd(
			dnnl::pooling_forward::desc(dnnl::prop_kind::forward_inference, dnnl::algorithm::pooling_avg_exclude_padding,
			                            src.get_desc(), dst.get_desc(), {1, 1}, {x.h, x.w}, {0, 0}, {0, 0}),
			attr, engine_);
		steps_.push_back({dnnl::pooling_forward(pd), {{DNNL_ARG_SRC, src}, {DNNL_ARG_DST, dst}}});
		break;
	}
	case NetOp::kDense: {
		// The input's (N, H, W, C) bytes read as (N, H * W * C): the graph flattened it (see Flatten).
		const memory::dim length = memory::dim(x.elements()) / x.n;
		memory flat(memory::desc({x.n, length}, dt::f32, tag::nc), engine_, src.get_data_handle());
		constants_.push_back(flat);
		const memory::desc wAny({y.c, length}, dt::f32, tag::any), bDesc({y.c}, dt::f32, tag::x);
		dnnl::inner_product_forward::primitive_desc pd(
			dnnl::inner_product_forward::desc(dnnl::prop_kind::forward_inference, flat.get_desc(), wAny, bDesc,
			                                  dst.get_desc()),
			attr, engine_);
		memory w = weights(pd.weights_desc(), memory::desc({y.c, length}, dt::f32, tag::oi), op.weights);
		memory b = weights(bDesc, bDesc, op.bias);
		steps_.push_back(
			{dnnl::inner_product_forward(pd), {{DNNL_ARG_SRC, flat}, {DNNL_ARG_WEIGHTS, w}, {DNNL_ARG_BIAS, b}, {DNNL_ARG_DST, dst}}});
		break;
	}
	}
}

bool OnednnBackend::build(const ModelContainer& container, const NetGraph& g, int threads, std::string& error)
{
	threads_ = threads;
	inputs_ = container.inputs;
	outputs_ = container.outputs;
	input_ = g.input;
	outputValues_ = g.outputs;
	// Primitives size their work for the thread count at creation and run with that many.
	omp_set_num_threads(threads_);
	try {
		for (const NetShape& s : g.values)
			values_.emplace_back(imageDesc(s), engine_);
		for (const NetOp& op : g.ops)
			add(op, g);
		// The first execution sets up oneDNN's and OpenMP's own state (hundreds of milliseconds):
		// paid at load rather than by the first frame.
		const NetShape& in = g.values[size_t(input_)];
		std::fill_n(static_cast<float*>(values_[size_t(input_)].get_data_handle()), in.elements(), 0.0f);
		for (auto& step : steps_)
			step.first.execute(stream_, step.second);
		stream_.wait();
	} catch (const dnnl::error& e) {
		error = std::string("oneDNN refuses the graph: ") + e.what();
		return false;
	}
	return true;
}

bool OnednnBackend::run(const uint8_t* in, const std::vector<uint8_t*>& out, std::string& error)
{
	omp_set_num_threads(threads_);
	try {
		DequantizeBytes(inputs_[0], in, static_cast<float*>(values_[size_t(input_)].get_data_handle()));
		for (auto& step : steps_)
			step.first.execute(stream_, step.second);
		stream_.wait();
	} catch (const dnnl::error& e) {
		error = std::string("oneDNN could not run the graph: ") + e.what();
		return false;
	}
	for (size_t k = 0; k < outputs_.size(); ++k)
		QuantizeBytes(outputs_[k], static_cast<const float*>(values_[size_t(outputValues_[k])].get_data_handle()), out[k]);
	return true;
}

} // namespace

std::unique_ptr<Backend> CreateOnednnBackend(const ModelContainer& container, const NetGraph& graph, int threads,
                                             std::string& error)
{
	auto backend = std::make_unique<OnednnBackend>();
	if (!backend->build(container, graph, threads, error))
		return nullptr;
	return backend;
}

} // namespace pmnn
