// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "decode/GlobalHistogramBinarizerEx.h"

namespace ZXing {
inline namespace kxdecode {

// Compares every pixel with the mean of a power-of-two window centred on it, from running column sums.
class SimpleAdaptiveBinarizer : public GlobalHistogramBinarizerEx
{
public:
	explicit SimpleAdaptiveBinarizer(Ref<LuminanceSource> source);
	~SimpleAdaptiveBinarizer() override;

	Ref<BitMatrixEx> getBlackMatrix(ErrorHandler& err_handler) override;
	Ref<BitArrayEx> getBlackRow(int y, Ref<BitArrayEx> row, ErrorHandler& err_handler) override;
	Ref<Binarizer> createBinarizer(Ref<LuminanceSource> source) override;

	// log2 of the window side for an image side of n pixels: 4 up to 128, then one more per doubling, at most 8.
	static int WindowLog2(int n);

private:
	void binarizeImage(ErrorHandler& err_handler);
};

} // namespace kxdecode
} // namespace ZXing
