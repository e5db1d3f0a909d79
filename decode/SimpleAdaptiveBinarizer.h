// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "decode/LazyBinarizer.h"

namespace ZXing {
inline namespace kxdecode {

// Compares every pixel with the mean of a power-of-two window centred on it, from running column sums.
class KX_EXPORT SimpleAdaptiveBinarizer : public LazyBinarizer
{
public:
	explicit SimpleAdaptiveBinarizer(Ref<LuminanceSource> source);
	~SimpleAdaptiveBinarizer() override;

	Ref<Binarizer> createBinarizer(Ref<LuminanceSource> source) override;

	// log2 of the window side for an image side of n pixels: 4 up to 128, then one more per doubling, at most 8.
	static int WindowLog2(int n);

private:
	void binarizeImage(ErrorHandler& err_handler) override;
};

} // namespace kxdecode
} // namespace ZXing
