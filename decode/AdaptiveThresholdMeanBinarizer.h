// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "decode/LazyBinarizer.h"

#include <opencv2/core.hpp>

namespace ZXing {
inline namespace kxdecode {

// OpenCV's Gaussian adaptive threshold, with the global histogram for images below 25 pixels a side.
class KX_EXPORT AdaptiveThresholdMeanBinarizer : public LazyBinarizer
{
public:
	explicit AdaptiveThresholdMeanBinarizer(Ref<LuminanceSource> source);
	~AdaptiveThresholdMeanBinarizer() override;

	Ref<Binarizer> createBinarizer(Ref<LuminanceSource> source) override;

	// The odd block size for an image width: w / 10, less one when even.
	static int BlockSize(int width);
	// Buffer row h - 1 - i into matrix row i.
	static void TransBufferToMat(const unsigned char* buffer, cv::Mat& mat, int width, int height);
	// 1 where matrix row h - 1 - i is below 121, 0 elsewhere, into buffer row i.
	static void TransMatToBuffer(cv::Mat mat, unsigned char* buffer, int& width, int& height);

private:
	void binarizeImage(ErrorHandler& err_handler) override;
};

} // namespace kxdecode
} // namespace ZXing
