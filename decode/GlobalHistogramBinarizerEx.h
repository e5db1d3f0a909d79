// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "decode/Binarizer.h"

namespace ZXing {
inline namespace kxdecode {

// One threshold for the whole image: the deepest valley between the two peaks of a sampled histogram.
class KX_EXPORT GlobalHistogramBinarizerEx : public Binarizer
{
public:
	explicit GlobalHistogramBinarizerEx(Ref<LuminanceSource> source);
	~GlobalHistogramBinarizerEx() override;

	Ref<BitMatrixEx> getBlackMatrix(ErrorHandler& err_handler) override;
	Ref<BitArrayEx> getBlackRow(int y, Ref<BitArrayEx> row, ErrorHandler& err_handler) override;
	Ref<Binarizer> createBinarizer(Ref<LuminanceSource> source) override;

	// The threshold for 32 buckets of luminance >> 3, or -1 with "NotFound GlobalHistogramBinarizerEx".
	static int estimateBlackPoint(const ArrayRef<int>& buckets, ErrorHandler& err_handler);

protected:
	// The global-histogram binarization into binarizedMatrix_; the subclasses fall back on it.
	void binarizeGlobalHistogram(ErrorHandler& err_handler);

private:
	ArrayRef<char> luminances_;
	ArrayRef<int> buckets_;
};

} // namespace kxdecode
} // namespace ZXing
