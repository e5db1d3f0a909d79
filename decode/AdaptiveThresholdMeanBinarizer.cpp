// SPDX-License-Identifier: Apache-2.0
#include "decode/AdaptiveThresholdMeanBinarizer.h"

#include <opencv2/imgproc.hpp>

#include <cstring>

namespace ZXing {
// Binarizes a gray image by comparing each pixel with a Gaussian-weighted mean of its
// neighbourhood. binarizeImage copies the source into an OpenCV matrix bottom row first,
// thresholds it and writes it back flipped again, so the result is upright. It reaches
// binarizedMatrix_ only at the end, so a run that stops early on this path stores nothing.
inline namespace kxdecode {

namespace {

constexpr int kMinSide = 25;
constexpr double kOffset = 10.0;
constexpr double kMaxValue = 255.0;
// The thresholded image holds only 0 and 255, so any cut from 1 to 255 splits it alike.
constexpr int kOutputCut = 121;

} // namespace

AdaptiveThresholdMeanBinarizer::AdaptiveThresholdMeanBinarizer(Ref<LuminanceSource> source) : LazyBinarizer(source) {}

AdaptiveThresholdMeanBinarizer::~AdaptiveThresholdMeanBinarizer() = default;

Ref<Binarizer> AdaptiveThresholdMeanBinarizer::createBinarizer(Ref<LuminanceSource> source)
{
	return Ref<Binarizer>(new AdaptiveThresholdMeanBinarizer(source));
}

// Width 640 gives 64, then 63; widths 25 to 29 give 2, then 1, which binarizeImage turns down.
int AdaptiveThresholdMeanBinarizer::BlockSize(int width)
{
	int q = width / 10;
	return q + q % 2 - 1;
}

void AdaptiveThresholdMeanBinarizer::TransBufferToMat(const unsigned char* buffer, cv::Mat& mat, int width, int height)
{
	for (int i = 0; i < height; ++i)
		memcpy(mat.ptr<unsigned char>(i), buffer + static_cast<size_t>(height - 1 - i) * width, width);
}

void AdaptiveThresholdMeanBinarizer::TransMatToBuffer(cv::Mat mat, unsigned char* buffer, int& width, int& height)
{
	width = mat.cols;
	height = mat.rows;
	for (int i = 0; i < height; ++i) {
		const unsigned char* src = mat.ptr<unsigned char>(height - 1 - i);
		unsigned char* dst = buffer + static_cast<size_t>(i) * width;
		for (int x = 0; x < width; ++x)
			dst[x] = src[x] < kOutputCut ? 1 : 0;
	}
}

void AdaptiveThresholdMeanBinarizer::binarizeImage(ErrorHandler& err_handler)
{
	if (width_ < kMinSide || height_ < kMinSide) {
		binarizeGlobalHistogram(err_handler);
		return;
	}
	Ref<BitMatrixEx> matrix(new BitMatrixEx(width_, height_, err_handler));
	if (err_handler.ErrCode())
		return;

	cv::Mat gray = cv::Mat::zeros(height_, width_, CV_8UC1);
	ArrayRef<char> image = source_->getMatrix();
	TransBufferToMat(reinterpret_cast<const unsigned char*>(image.data()), gray, width_, height_);

	const int blockSize = BlockSize(width_);
	if (blockSize <= 1 || blockSize % 2 == 0)
		return; // too narrow for a neighbourhood: no matrix, no error

	cv::Mat thresholded;
	// A pixel turns white when it exceeds the local mean less 10: with a mean of 105, 96 is white
	// and 95 black.
	cv::adaptiveThreshold(gray, thresholded, kMaxValue, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY, blockSize,
	                      kOffset);
	// Copies, because TransMatToBuffer writes the matrix size back through these references.
	int width = width_;
	int height = height_;
	TransMatToBuffer(thresholded, matrix->bits(), width, height);
	binarizedMatrix_ = matrix;
}

} // namespace kxdecode
} // namespace ZXing
