// SPDX-License-Identifier: Apache-2.0
// The network run by OpenCV's dnn module, which reads the ONNX graph itself. Kept beside the
// adapter's own backends to compare with them (KX_ADAPTER_BACKEND=opencv).
#include "BackendConfig.h"

#include <opencv2/dnn.hpp>

namespace pmnn {

namespace {

class OpenCvBackend : public Backend
{
public:
	bool load(const ModelContainer& container, std::string& error);
	IoBuffer input() override;
	bool run(std::string& error) override;
	IoBuffer output(size_t k) override;

private:
	std::string name_;
	std::vector<std::string> outputNames_;
	cv::dnn::Net net_;
	cv::Mat inputBlob_;
	std::vector<cv::Mat> results_;
};

bool OpenCvBackend::load(const ModelContainer& container, std::string& error)
{
	try {
		net_ = cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(container.graph), container.graphSize);
	} catch (const cv::Exception& e) {
		error = "the ONNX graph cannot be read: " + std::string(e.what());
		return false;
	}
	if (net_.empty()) {
		error = "the ONNX graph is empty";
		return false;
	}
	net_.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
	net_.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
	name_ = container.modelName;
	for (const TensorDecl& t : container.outputs)
		outputNames_.push_back(t.name);
	// One run on a zero input, after which the loader checks that every output has the declared shape.
	const TensorDecl& in = container.inputs[0];
	int shape[4] = {in.dims[0], in.dims[3], in.dims[1], in.dims[2]};
	inputBlob_.create(4, shape, CV_32F);
	inputBlob_ = 0.0f;
	return run(error);
}

IoBuffer OpenCvBackend::input()
{
	return IoBuffer{inputBlob_.ptr<float>(), Layout::kNchw,      inputBlob_.size[0],
	                inputBlob_.size[1],      inputBlob_.size[2], inputBlob_.size[3]};
}

// Fully connected outputs come as (N, C); a blob of any other form has no shape of ours.
IoBuffer OpenCvBackend::output(size_t k)
{
	const cv::Mat& blob = results_[k];
	if (blob.type() != CV_32F || !blob.isContinuous())
		return IoBuffer{};
	float* data = const_cast<float*>(blob.ptr<float>());
	if (blob.dims == 4)
		return IoBuffer{data, Layout::kNchw, blob.size[0], blob.size[1], blob.size[2], blob.size[3]};
	if (blob.dims == 2)
		return IoBuffer{data, Layout::kNchw, blob.size[0], blob.size[1], 1, 1};
	return IoBuffer{};
}

bool OpenCvBackend::run(std::string& error)
{
	try {
		net_.setInput(inputBlob_);
		net_.forward(results_, outputNames_);
	} catch (const cv::Exception& e) {
		error = "model " + name_ + " cannot run: " + std::string(e.what());
		return false;
	}
	if (results_.size() != outputNames_.size()) {
		error = "model " + name_ + " gives a wrong number of outputs";
		return false;
	}
	return true;
}

bool Available()
{
	return true;
}

std::unique_ptr<Backend> Create(const BackendSource& source, const BackendConfig&, std::string& error)
{
	auto backend = std::make_unique<OpenCvBackend>();
	if (!backend->load(source.container, error))
		return nullptr;
	return backend;
}

} // namespace

extern const BackendEntry kOpenCvBackend = {BackendKind::kOpenCv, "opencv", false, &Available, nullptr, &Create};

} // namespace pmnn
