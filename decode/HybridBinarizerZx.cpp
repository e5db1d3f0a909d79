// SPDX-License-Identifier: Apache-2.0
#include "decode/HybridBinarizerZx.h"

#include "foundation/Log.h"

namespace ZXing {
inline namespace kxdecode {

namespace {

constexpr int kBlockSize = 8;
constexpr int kMinimumDimension = 5 * kBlockSize;

} // namespace

HybridBinarizerZx::HybridBinarizerZx(const ImageView& view) : LibraryBinarizerBitmap(view, HintsBinarizer::LocalAverage)
{}

// A bitmap binarizes once and keeps its matrix for the inverted pass, so it logs once.
void HybridBinarizerZx::beforeRead() const
{
	if (logged_ || width() < kMinimumDimension || height() < kMinimumDimension)
		return;
	logged_ = true;
	KX_LOGD("vrk HybridBinarizerEx construct width: %d, h: %d", width(), height());
	KX_LOGD("vrk CalculateBlackPoints construct subWidth: %d, subHeight: %d", (width() + kBlockSize - 1) / kBlockSize,
	        (height() + kBlockSize - 1) / kBlockSize);
}

} // namespace kxdecode
} // namespace ZXing
