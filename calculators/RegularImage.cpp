// SPDX-License-Identifier: Apache-2.0
#include "calculators/RegularImage.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace noMediapipe {

// Prepares a float network input in a new matrix, leaving the caller's image unchanged; the
// conversion to float keeps the channel count of the source.
cv::Mat RegularImage(const cv::Mat& image, int width, int height, int channels)
{
	cv::Mat resized, prepared;
	cv::resize(image, resized, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
	resized.convertTo(prepared, CV_32F, 1.0, 0.0);
	float* values = reinterpret_cast<float*>(prepared.data);
	// The smaller count keeps the loop inside the buffer: 4 x 4 with 3 channels asks for 48
	// values, but a grey image holds 16.
	size_t n = std::min(static_cast<size_t>(width) * height * channels, prepared.total() * prepared.channels());
	for (size_t i = 0; i < n; ++i)
		values[i] = static_cast<float>(static_cast<double>(values[i]) * (1.0 / 255.0));
	return prepared;
}

} // namespace noMediapipe
