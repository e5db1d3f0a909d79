// SPDX-License-Identifier: Apache-2.0
#include "decode/FastWindowBinarizer.h"

#include "foundation/Log.h"

#include <algorithm>
#include <cmath>

namespace ZXing {
// Turns a gray image black and white by comparing the pixels of each 6 x 6 block with the mean of
// a window of blocks around it. binarizeImage takes the source's matrix, has fillIntegral build
// the summed-area table in integral_, then handles one row of blocks at a time, first the means
// and then the pixels. The constructor sizes the table, and it must be filled before a mean is
// read. Images with a side under 6 pixels go to the inherited global histogram instead.
inline namespace kxdecode {

namespace {

constexpr int kBlockSize = 6;
constexpr float kWindowFraction = 0.13f / 12; // window radius in blocks per pixel of the shorter side

} // namespace

FastWindowBinarizer::FastWindowBinarizer(Ref<LuminanceSource> source)
	: LazyBinarizer(source), integral_(width_ > 0 && height_ > 0 ? static_cast<size_t>(width_ + 1) * (height_ + 1) : 0)
{}

FastWindowBinarizer::~FastWindowBinarizer() = default;

Ref<Binarizer> FastWindowBinarizer::createBinarizer(Ref<LuminanceSource> source)
{
	return Ref<Binarizer>(new FastWindowBinarizer(source));
}

// The radius counts the block itself, so r spans 2r - 1 blocks: a side of 480 gives 6.2, cut to 6,
// hence 11 blocks or 66 pixels. The added 1 keeps the radius from reaching 0, which would leave no
// window.
int FastWindowBinarizer::WindowRadius(int minSide)
{
	// Single precision with one rounding, so that the radius steps at the same sides everywhere.
	return static_cast<int>(std::fma(static_cast<float>(minSide), kWindowFraction, 1.0f));
}

void FastWindowBinarizer::fillIntegral(const uint8_t* lum)
{
	// Entry (x + 1, y + 1) sums the pixels from the corner through (x, y): rows 1 2 and 3 4 give 0
	// 0 0, 0 1 3 and 0 4 10. The zero row and column spare windows at the border a special case.
	const size_t stride = width_ + 1;
	std::fill(integral_.begin(), integral_.begin() + stride, 0u);
	for (int y = 0; y < height_; ++y) {
		const uint8_t* row = lum + static_cast<size_t>(y) * width_;
		const uint32_t* above = integral_.data() + y * stride;
		uint32_t* out = integral_.data() + (y + 1) * stride;
		uint32_t rowSum = 0;
		out[0] = 0;
		for (int x = 0; x < width_; ++x) {
			rowSum += row[x];
			out[x + 1] = above[x + 1] + rowSum;
		}
	}
}

void FastWindowBinarizer::binarizeImage(ErrorHandler& err_handler)
{
	KX_LOGD("vrk binarizeImage1 E");
	Ref<BitMatrixEx> matrix(new BitMatrixEx(width_, height_, err_handler));
	if (err_handler.ErrCode())
		return;

	const int r = WindowRadius(std::min(width_, height_));
	if (height_ < kBlockSize * r || width_ < kBlockSize * r) {
		binarizeGlobalHistogram(err_handler);
		return;
	}

	ArrayRef<char> image = source_->getMatrix();
	const auto* lum = reinterpret_cast<const uint8_t*>(image.data());
	fillIntegral(lum);

	const size_t stride = width_ + 1;
	const int blocksX = width_ / kBlockSize;
	const int blocksY = height_ / kBlockSize;
	std::vector<uint32_t> means(blocksX);
	unsigned char* bits = matrix->bits();
	for (int bi = 0; bi < blocksY; ++bi) {
		// The bottom is exclusive: block 10 with r = 6 takes rows 30 to 95.
		const int top = std::max(0, (bi - r + 1) * kBlockSize);
		const int bottom = std::min(height_, (bi + r) * kBlockSize);
		const uint32_t* rowTop = integral_.data() + top * stride;
		const uint32_t* rowBottom = integral_.data() + bottom * stride;
		for (int bj = 0; bj < blocksX; ++bj) {
			const int left = std::max(0, (bj - r + 1) * kBlockSize);
			const int right = std::min(width_, (bj + r) * kBlockSize);
			// Unsigned wrap-around cancels in the sum, which always fits in 32 bits.
			uint32_t sum = rowBottom[right] + rowTop[left] - rowTop[right] - rowBottom[left];
			means[bj] = sum / static_cast<uint32_t>((right - left) * (bottom - top));
		}
		for (int y = bi * kBlockSize; y < (bi + 1) * kBlockSize; ++y) {
			const uint8_t* in = lum + static_cast<size_t>(y) * width_;
			unsigned char* out = bits + static_cast<size_t>(y) * width_;
			for (int bj = 0; bj < blocksX; ++bj) {
				// The mean is rounded down and the test is strict, so a flat area yields 0
				// throughout.
				const uint32_t mean = means[bj];
				const int x0 = bj * kBlockSize;
				for (int x = x0; x < x0 + kBlockSize; ++x)
					out[x] = in[x] < mean;
			}
		}
	}
	binarizedMatrix_ = matrix;
}

} // namespace kxdecode
} // namespace ZXing
