// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ModelContainer.h"

#include <opencv2/dnn.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace pmnn {

// A container's network ready to run: the tensors it declares and the OpenCV network.
class LoadedModel
{
public:
	// Parses the container, reads the graph and checks, with one run on a zero input, that the
	// graph's outputs have the shapes the container declares.
	bool load(const uint8_t* data, size_t size, std::string& error);

	const std::string& name() const { return name_; }
	const std::vector<TensorDecl>& inputs() const { return inputs_; }
	const std::vector<TensorDecl>& outputs() const { return outputs_; }

	// in: the input's bytes; out: one byte array per output, each elementCount() long.
	bool run(const uint8_t* in, const std::vector<uint8_t*>& out, std::string& error);

private:
	bool forward(const cv::Mat& input, std::vector<cv::Mat>& results, std::string& error);
	static bool shapeMatches(const cv::Mat& blob, const TensorDecl& declared);

	std::string name_;
	std::vector<TensorDecl> inputs_;
	std::vector<TensorDecl> outputs_;
	std::vector<std::string> outputNames_;
	cv::dnn::Net net_;
	cv::Mat inputBlob_;
};

} // namespace pmnn
