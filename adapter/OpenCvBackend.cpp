// SPDX-License-Identifier: Apache-2.0
// The network run by OpenCV's dnn module, which reads the ONNX graph itself. Kept beside the
// adapter's own backends to compare with them (KX_ADAPTER_BACKEND=opencv).
#include "Backend.h"

#include "Quantization.h"

#include <opencv2/dnn.hpp>

namespace pmnn {

namespace {

class OpenCvBackend : public Backend
{
public:
	bool load(const ModelContainer& container, std::string& error);
	bool run(const uint8_t* in, const std::vector<uint8_t*>& out, std::string& error) override;

private:
	bool forward(std::vector<cv::Mat>& results, std::string& error);
	static bool shapeMatches(const cv::Mat& blob, const TensorDecl& declared);

	std::string name_;
	std::vector<TensorDecl> inputs_, outputs_;
	std::vector<std::string> outputNames_;
	cv::dnn::Net net_;
	cv::Mat inputBlob_;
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
	inputs_ = container.inputs;
	outputs_ = container.outputs;
	for (const TensorDecl& t : outputs_)
		outputNames_.push_back(t.name);

	// One run on a zero input checks that every output has the declared shape.
	const TensorDecl& in = inputs_[0];
	int shape[4] = {in.dims[0], in.dims[3], in.dims[1], in.dims[2]};
	inputBlob_.create(4, shape, CV_32F);
	inputBlob_ = 0.0f;
	std::vector<cv::Mat> results;
	return forward(results, error);
}

bool OpenCvBackend::shapeMatches(const cv::Mat& blob, const TensorDecl& declared)
{
	const int32_t n = declared.dims[0], h = declared.dims[1], w = declared.dims[2], c = declared.dims[3];
	if (blob.type() != CV_32F || !blob.isContinuous())
		return false;
	if (blob.dims == 4)
		return blob.size[0] == n && blob.size[1] == c && blob.size[2] == h && blob.size[3] == w;
	// Fully connected outputs come as (N, C).
	return blob.dims == 2 && h == 1 && w == 1 && blob.size[0] == n && blob.size[1] == c;
}

bool OpenCvBackend::forward(std::vector<cv::Mat>& results, std::string& error)
{
	try {
		net_.setInput(inputBlob_);
		net_.forward(results, outputNames_);
	} catch (const cv::Exception& e) {
		error = "model " + name_ + " cannot run: " + std::string(e.what());
		return false;
	}
	if (results.size() != outputs_.size()) {
		error = "model " + name_ + " gives a wrong number of outputs";
		return false;
	}
	for (size_t i = 0; i < results.size(); ++i)
		if (!shapeMatches(results[i], outputs_[i])) {
			error = "output " + outputs_[i].name + " of model " + name_ + " does not have the declared shape";
			return false;
		}
	return true;
}

bool OpenCvBackend::run(const uint8_t* in, const std::vector<uint8_t*>& out, std::string& error)
{
	DequantizeNhwcToNchw(inputs_[0], in, inputBlob_.ptr<float>());
	std::vector<cv::Mat> results;
	if (!forward(results, error))
		return false;
	for (size_t i = 0; i < results.size(); ++i)
		QuantizeNchwToNhwc(outputs_[i], results[i].ptr<float>(), out[i]);
	return true;
}

} // namespace

std::unique_ptr<Backend> CreateOpenCvBackend(const ModelContainer& container, std::string& error)
{
	auto backend = std::make_unique<OpenCvBackend>();
	if (!backend->load(container, error))
		return nullptr;
	return backend;
}

} // namespace pmnn
