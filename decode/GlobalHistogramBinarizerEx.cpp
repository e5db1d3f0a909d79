// SPDX-License-Identifier: Apache-2.0
#include "decode/GlobalHistogramBinarizerEx.h"

#include <cstdint>
#include <utility>

namespace ZXing {
// Splits the whole image at one gray level. binarizeGlobalHistogram samples four rows into 32
// buckets, asks estimateBlackPoint for the valley between the two peaks and marks darker pixels
// black in binarizedMatrix_. getBlackMatrix repeats this on each call, while getBlackRow does so
// only when no matrix exists yet; both then leave the answer to Binarizer.
inline namespace kxdecode {

namespace {

constexpr int kLuminanceBits = 5;
constexpr int kLuminanceShift = 8 - kLuminanceBits;
constexpr int kLuminanceBuckets = 1 << kLuminanceBits;

} // namespace

GlobalHistogramBinarizerEx::GlobalHistogramBinarizerEx(Ref<LuminanceSource> source)
	: Binarizer(source), luminances_(0), buckets_(kLuminanceBuckets)
{}

GlobalHistogramBinarizerEx::~GlobalHistogramBinarizerEx() = default;

Ref<BitMatrixEx> GlobalHistogramBinarizerEx::getBlackMatrix(ErrorHandler& err_handler)
{
	binarizeGlobalHistogram(err_handler);
	if (err_handler.ErrCode())
		return Ref<BitMatrixEx>();
	return Binarizer::getBlackMatrix(err_handler);
}

Ref<BitArrayEx> GlobalHistogramBinarizerEx::getBlackRow(int y, Ref<BitArrayEx> row, ErrorHandler& err_handler)
{
	if (binarizedMatrix_.empty()) {
		binarizeGlobalHistogram(err_handler);
		if (err_handler.ErrCode())
			return Ref<BitArrayEx>();
	}
	return Binarizer::getBlackRow(y, row, err_handler);
}

Ref<Binarizer> GlobalHistogramBinarizerEx::createBinarizer(Ref<LuminanceSource> source)
{
	return Ref<Binarizer>(new GlobalHistogramBinarizerEx(source));
}

void GlobalHistogramBinarizerEx::binarizeGlobalHistogram(ErrorHandler& err_handler)
{
	Ref<BitMatrixEx> matrix(new BitMatrixEx(width_, height_, err_handler));
	if (err_handler.ErrCode())
		return;

	if (luminances_.size() < width_)
		luminances_ = new Array<char>(width_);
	// The buckets are a member reused between calls, so old counts must go first.
	for (int i = 0; i < kLuminanceBuckets; ++i)
		buckets_[i] = 0;

	// A height of 100 samples rows 20, 40, 60 and 80; a width of 100 samples columns 20 to 79,
	// which keeps the margins out.
	for (int i = 1; i < 5; ++i) {
		int y = height_ * i / 5;
		luminances_ = source_->getRow(y, luminances_, err_handler);
		if (err_handler.ErrCode())
			return;
		// Where char is signed, a bright pixel would otherwise become a negative bucket index.
		const auto* row = reinterpret_cast<const uint8_t*>(luminances_.data());
		for (int x = width_ / 5; x < 4 * width_ / 5; ++x)
			buckets_[row[x] >> kLuminanceShift]++;
	}

	int blackPoint = estimateBlackPoint(buckets_, err_handler);
	if (err_handler.ErrCode())
		return;

	ArrayRef<char> image = source_->getMatrix();
	const auto* lum = reinterpret_cast<const uint8_t*>(image.data());
	unsigned char* bits = matrix->bits();
	for (int i = 0, n = width_ * height_; i < n; ++i)
		bits[i] = lum[i] < blackPoint ? 1 : 0;
	// Stored last, so a failure above leaves the previous matrix in place.
	binarizedMatrix_ = matrix;
}

int GlobalHistogramBinarizerEx::estimateBlackPoint(const ArrayRef<int>& buckets, ErrorHandler& err_handler)
{
	int numBuckets = buckets.size();
	int maxBucketCount = 0;
	int firstPeak = 0;
	for (int x = 0; x < numBuckets; ++x)
		if (buckets[x] > maxBucketCount) {
			firstPeak = x;
			maxBucketCount = buckets[x];
		}

	// Far from the first peak and well filled; 64 bits since counts grow with the image.
	int secondPeak = 0;
	int64_t secondPeakScore = 0;
	for (int x = 0; x < numBuckets; ++x) {
		int64_t distance = x - firstPeak;
		// Squaring the distance keeps the first peak's own shoulder from winning: with that peak
		// at 20, 300 samples in bucket 18 score 1200, but 50 in bucket 4 score 12800.
		int64_t score = buckets[x] * distance * distance;
		if (score > secondPeakScore) {
			secondPeak = x;
			secondPeakScore = score;
		}
	}
	if (firstPeak > secondPeak)
		std::swap(firstPeak, secondPeak);

	// With every sample in one bucket there is no second peak at all, wherever that bucket lies.
	if (secondPeakScore == 0 || secondPeak - firstPeak <= numBuckets >> 4) {
		// For 32 buckets the limit is 2, so the peaks must lie at least 3 apart. The -1 is no
		// threshold; callers check the error code first.
		err_handler = NotFoundErrorHandler("NotFound GlobalHistogramBinarizerEx");
		return -1;
	}

	int bestValley = secondPeak - 1;
	int64_t bestValleyScore = -1;
	// The score favours sparse buckets nearer the brighter peak. Between peaks at 4 and 20 with
	// only empty buckets, bucket 15 wins with 11 x 11 x 5 = 605 times the peak count, giving
	// threshold 120. No count exceeds maxBucketCount, so scores are never negative and the first
	// candidate always beats -1.
	for (int x = secondPeak - 1; x > firstPeak; --x) {
		int64_t fromFirst = x - firstPeak;
		int64_t score = fromFirst * fromFirst * (secondPeak - x) * (maxBucketCount - buckets[x]);
		if (score > bestValleyScore) {
			bestValley = x;
			bestValleyScore = score;
		}
	}
	return bestValley << kLuminanceShift;
}

} // namespace kxdecode
} // namespace ZXing
