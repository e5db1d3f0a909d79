// SPDX-License-Identifier: Apache-2.0
#include "decode/AdaptiveThresholdMeanBinarizer.h"
#include "decode/BinaryBitmapEx.h"
#include "decode/ByteMasks.h"
#include "decode/CreateBitmap.h"
#include "decode/FastWindowBinarizer.h"
#include "decode/GlobalHistogramBinarizerEx.h"
#include "decode/HybridBinarizerZx.h"
#include "decode/ImgSource.h"
#include "decode/SimpleAdaptiveBinarizer.h"

#include "support/Symbols.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <random>
#include <vector>

using namespace ZXing;
// The library's settings enumeration has the same name in ZXing.
using LegacyBinarizer = ZXing::kxdecode::Binarizer;

namespace {

// Checks the decoder's binarizers, which turn a gray image into black and white, and the bitmaps
// that hand the result to the symbol readers. Most binarizer tests build a source with SourceOf,
// ask for the black matrix and compare it, through MatrixOf and Same, with a slow direct
// computation or with OpenCV. The later tests feed prepared matrices to BinaryBitmapEx and check
// what can be read from them, normal and inverted. Failures are expected as an empty matrix,
// mostly with a message in the ErrorHandler, which has to be reset before it is used to judge
// another call.
constexpr int kDebug = 3;

// Takes the low byte of each number straight from the generator, row by row. The C++ standard
// fixes the output of mt19937_64 but not that of its distributions, so a seed and size give the
// same image with every standard library.
cv::Mat RandomImage(int width, int height, uint64_t seed)
{
	std::mt19937_64 rng(seed);
	cv::Mat m(height, width, CV_8UC1);
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
			m.at<uint8_t>(y, x) = static_cast<uint8_t>(rng() & 0xFF);
	return m;
}

// ImgSource::create receives a pointer, a width and a height but no row stride, so the pixels must
// lie without gaps; clone() gives such a copy even when gray is a view into a larger image.
Ref<LuminanceSource> SourceOf(const cv::Mat& gray)
{
	cv::Mat dense = gray.clone();
	return ImgSource::create(dense.data, dense.cols, dense.rows);
}

// The matrix of a binarizer as an image: 1 black, 0 white.
cv::Mat MatrixOf(Ref<BitMatrixEx> m)
{
	cv::Mat out(m->getHeight(), m->getWidth(), CV_8UC1);
	for (int y = 0; y < out.rows; ++y)
		for (int x = 0; x < out.cols; ++x)
			out.at<uint8_t>(y, x) = m->get(x, y);
	return out;
}

// The size test has to come first: OpenCV throws when it compares matrices of different sizes, and
// && keeps it from getting that far. Each side is then reduced to a 0 or 255 mask, so 1 and 255
// count as the same black.
bool Same(const cv::Mat& a, const cv::Mat& b)
{
	// Black is any nonzero value on either side.
	return a.size() == b.size() && cv::countNonZero((a != 0) != (b != 0)) == 0;
}

// Builds a histogram from (bucket, count) pairs. There are 32 buckets for 256 gray levels, 8
// levels each, which is why a bucket number becomes a threshold by << 3. A bucket named twice
// keeps the later count.
ArrayRef<int> Buckets(std::initializer_list<std::pair<int, int>> counts)
{
	ArrayRef<int> b(32);
	for (auto [bucket, count] : counts)
		b[bucket] = count;
	return b;
}

} // namespace

// ---- global histogram

TEST(GlobalHistogramBinarizerEx, EstimateBlackPoint)
{
	struct Case
	{
		ArrayRef<int> buckets;
		int blackPoint; // -1: not found
	};
	// The expected valleys fit a weight of d * d * (D - d), with d the distance from the darker
	// peak and D that between the peaks, times the depth below the highest count. For buckets 4
	// and 28, D is 24 and the weight is largest at d = 16, so bucket 20 and 20 << 3 = 160. In the
	// last row d = 21 gives 441 * 10 * 1,000,000 = 4.41 billion, more than a 32-bit int can hold.
	const Case cases[] = {
		{Buckets({{4, 10}, {28, 30}}), 160}, // valley at bucket 20
		{Buckets({{28, 30}, {4, 10}}), 160},
		{Buckets({{16, 50}}), -1},           // one gray level
		{Buckets({{10, 50}, {12, 50}}), -1}, // peaks two buckets apart
		{Buckets({{10, 50}, {13, 50}}), 12 << 3},
		{Buckets({{0, 1000000}, {31, 1000000}, {20, 10}}), 21 << 3}, // large counts do not overflow
	};
	for (const Case& c : cases) {
		NotFoundErrorHandler e;
		e.Reset();
		EXPECT_EQ(GlobalHistogramBinarizerEx::estimateBlackPoint(c.buckets, e), c.blackPoint);
		// A histogram without a usable valley is reported twice, by the value -1 and through the
		// handler; a found one must leave the error code at 0.
		if (c.blackPoint < 0) {
			EXPECT_EQ(e.ErrMsg(), "NotFound GlobalHistogramBinarizerEx");
			EXPECT_EQ(e.HandlerType(), 1);
		} else {
			EXPECT_EQ(e.ErrCode(), 0);
		}
	}
}

TEST(GlobalHistogramBinarizerEx, UniformImageHasNoMatrix)
{
	// Gray 90 falls into bucket 11 for every pixel, so there is only one peak. The result is an
	// empty Ref and not an all-white matrix, so callers have to test for it.
	Ref<GlobalHistogramBinarizerEx> b(
		new GlobalHistogramBinarizerEx(SourceOf(cv::Mat(30, 30, CV_8UC1, cv::Scalar(90)))));
	ErrorHandler e;
	EXPECT_TRUE(b->getBlackMatrix(e).empty());
	EXPECT_EQ(e.ErrMsg(), "NotFound GlobalHistogramBinarizerEx");
}

TEST(GlobalHistogramBinarizerEx, SamplesFourRowsOfTheMiddleFifths)
{
	// Rows 10, 20, 30, 40, columns 10..39 hold one gray level; everything else is black and white.
	cv::Mat img(50, 50, CV_8UC1);
	// The checkerboard of 0 and 255 is a trap: a sample taken outside the intended rows and
	// columns would bring in two far peaks, and a threshold would be found where none is expected.
	for (int y = 0; y < 50; ++y)
		for (int x = 0; x < 50; ++x)
			img.at<uint8_t>(y, x) = (x + y) % 2 ? 0 : 255;
	for (int y = 10; y < 50; y += 10)
		img.row(y).colRange(10, 40).setTo(0x80);
	ErrorHandler e;
	EXPECT_TRUE(
		Ref<GlobalHistogramBinarizerEx>(new GlobalHistogramBinarizerEx(SourceOf(img)))->getBlackMatrix(e).empty());
	EXPECT_EQ(e.ErrMsg(), "NotFound GlobalHistogramBinarizerEx");

	// Two levels where it samples (bucket 4 x 40, bucket 28 x 80: threshold 160); strictly below is black.
	for (int y = 10; y < 50; y += 10) {
		// 0x20 is 32, bucket 4, and 0xE0 is 224, bucket 28. Four rows of 10 and of 20 columns give
		// the counts 40 and 80.
		img.row(y).colRange(10, 20).setTo(0x20);
		img.row(y).colRange(20, 40).setTo(0xE0);
	}
	// Row 0 is not sampled, so these two probes sit on either side of the threshold without moving
	// it.
	img.at<uint8_t>(0, 0) = 159;
	img.at<uint8_t>(0, 2) = 160;
	// e still holds the NotFound of the flat sample above.
	e.Reset();
	Ref<BitMatrixEx> m =
		Ref<GlobalHistogramBinarizerEx>(new GlobalHistogramBinarizerEx(SourceOf(img)))->getBlackMatrix(e);
	ASSERT_FALSE(m.empty()) << e.ErrMsg();
	EXPECT_TRUE(Same(MatrixOf(m), img < 160));
}

TEST(GlobalHistogramBinarizerEx, InvertedMatrixIsCachedAfterTheFirstMatrix)
{
	ErrorHandler e;
	cv::Mat img = RandomImage(40, 30, 3);
	Ref<FastWindowBinarizer> b(new FastWindowBinarizer(SourceOf(img)));
	// Asking for the inverse does not binarize by itself: until getBlackMatrix has run there is
	// nothing to invert, and the Ref is empty.
	EXPECT_TRUE(b->getInvertedMatrix(e).empty());
	Ref<BitMatrixEx> m = b->getBlackMatrix(e);
	Ref<BitMatrixEx> inv = b->getInvertedMatrix(e);
	ASSERT_FALSE(inv.empty());
	// Compares the objects and not their pixels, to show that the second call builds nothing new.
	EXPECT_EQ(inv.object_, b->getInvertedMatrix(e).object_);
	EXPECT_TRUE(Same(MatrixOf(inv), 1 - MatrixOf(m)));
	// The black row comes from the same matrix.
	Ref<BitArrayEx> row = b->getBlackRow(7, Ref<BitArrayEx>(), e);
	for (int x = 0; x < 40; ++x)
		EXPECT_EQ(row->get(x), m->get(x, 7));
}

// ---- fast window

TEST(FastWindowBinarizer, WindowRadius)
{
	// The pairs lie on both sides of the steps and all fit 1 + side * 13 / 1200 in integer
	// arithmetic: 92 gives 1196 / 1200 = 0 and so 1, 93 gives 1209 / 1200 = 1 and so 2.
	const std::pair<int, int> cases[] = {{12, 1},  {92, 1},  {93, 2},  {184, 2},   {185, 3},  {276, 3},
	                                     {277, 4}, {369, 4}, {370, 5}, {1199, 13}, {1200, 14}};
	for (auto [side, radius] : cases)
		EXPECT_EQ(FastWindowBinarizer::WindowRadius(side), radius) << side;
}

// Direct window sums over the clipped block window.
cv::Mat FastWindowReference(const cv::Mat& img)
{
	const int w = img.cols, h = img.rows;
	const int r = FastWindowBinarizer::WindowRadius(std::min(w, h));
	cv::Mat out(h, w, CV_8UC1, cv::Scalar(0));
	// Only whole 6 x 6 blocks are visited. Pixels right of or below the last whole block keep the
	// 0 set above, which is white.
	for (int bi = 0; bi < h / 6; ++bi)
		for (int bj = 0; bj < w / 6; ++bj) {
			// The window reaches r - 1 blocks to each side of the block, so with r = 1 it is the
			// block itself. Clipping is to the image and not to the block grid: for a height of
			// 100, r is 2 and block row 15 has rows 84 to 99, which includes the leftover rows 96
			// to 99.
			int top = std::max(0, (bi - r + 1) * 6), bottom = std::min(h, (bi + r) * 6);
			int left = std::max(0, (bj - r + 1) * 6), right = std::min(w, (bj + r) * 6);
			long sum = 0;
			for (int y = top; y < bottom; ++y)
				for (int x = left; x < right; ++x)
					sum += img.at<uint8_t>(y, x);
			// The division drops the fraction before the comparison, which decides pixels that lie
			// just below the true mean. The divisor is the clipped area, so windows at the border
			// are not darkened by missing pixels.
			long mean = sum / ((right - left) * (bottom - top));
			for (int y = bi * 6; y < bi * 6 + 6; ++y)
				for (int x = bj * 6; x < bj * 6 + 6; ++x)
					out.at<uint8_t>(y, x) = img.at<uint8_t>(y, x) < mean;
		}
	return out;
}

TEST(FastWindowBinarizer, MatchesDirectWindowMeans)
{
	// By the smaller side these sizes use the radii 1, 2, 1, 1 and 3. 12 x 12 and 250 x 190 differ
	// in leftovers: the first divides evenly into blocks, the others leave columns, rows or both
	// uncovered.
	const std::pair<int, int> sizes[] = {{12, 12}, {100, 100}, {100, 64}, {13, 200}, {250, 190}};
	for (auto [w, h] : sizes) {
		cv::Mat img = kxtest::Blurred(RandomImage(w, h, w * 1000 + h), 2.0);
		Ref<FastWindowBinarizer> b(new FastWindowBinarizer(SourceOf(img)));
		ErrorHandler e;
		Ref<BitMatrixEx> m = b->getBlackMatrix(e);
		ASSERT_FALSE(m.empty()) << w << "x" << h;
		EXPECT_TRUE(Same(MatrixOf(m), FastWindowReference(img))) << w << "x" << h;
	}
}

TEST(FastWindowBinarizer, BlockCases)
{
	ErrorHandler e;
	// 12 x 12, r = 1: a uniform block has no black pixel; a dark pixel is black; a pixel equal to the mean is white.
	cv::Mat img(12, 12, CV_8UC1, cv::Scalar(200));
	// This block's mean is (35 * 200 + 20) / 36 = 195, so only the pixel of 20 lies below it and
	// the 200s stay white.
	img.at<uint8_t>(2, 3) = 20;
	img(cv::Rect(6, 6, 6, 6)).setTo(100);
	img.at<uint8_t>(7, 7) = 136; // block mean (35 x 100 + 136) / 36 = 101: 100 is black, 136 white
	Ref<BitMatrixEx> m = Ref<FastWindowBinarizer>(new FastWindowBinarizer(SourceOf(img)))->getBlackMatrix(e);
	cv::Mat bits = MatrixOf(m);
	EXPECT_EQ(bits.at<uint8_t>(2, 3), 1);
	EXPECT_EQ(cv::countNonZero(bits(cv::Rect(0, 0, 6, 6))), 1);
	EXPECT_EQ(cv::countNonZero(bits(cv::Rect(6, 0, 6, 6))), 0);
	EXPECT_EQ(cv::countNonZero(bits(cv::Rect(6, 6, 6, 6))), 35);

	cv::Mat equal(12, 12, CV_8UC1, cv::Scalar(200));
	equal(cv::Rect(0, 0, 6, 6)).setTo(100); // mean 100: nothing strictly below
	EXPECT_EQ(cv::countNonZero(
				  MatrixOf(Ref<FastWindowBinarizer>(new FastWindowBinarizer(SourceOf(equal)))->getBlackMatrix(e))),
	          0);

	// 100 x 64 leaves columns 96..99 and rows 60..63 white.
	cv::Mat dark(64, 100, CV_8UC1, cv::Scalar(0));
	cv::Mat noisy = RandomImage(100, 64, 5);
	noisy.copyTo(dark);
	bits = MatrixOf(Ref<FastWindowBinarizer>(new FastWindowBinarizer(SourceOf(dark)))->getBlackMatrix(e));
	EXPECT_EQ(cv::countNonZero(bits.colRange(96, 100)), 0);
	EXPECT_EQ(cv::countNonZero(bits.rowRange(60, 64)), 0);
	// The last whole block column does have black pixels in the same noise, so the empty strips
	// above come from the block grid and not from the image.
	EXPECT_GT(cv::countNonZero(bits.colRange(90, 96)), 0);
}

TEST(FastWindowBinarizer, SmallImagesUseTheGlobalHistogram)
{
	kxtest::LogCapture log;
	ErrorHandler e;
	// Five columns do not fill one 6-pixel block. The error must therefore be that of the global
	// histogram, which finds a single level here.
	Ref<FastWindowBinarizer> uniform(new FastWindowBinarizer(SourceOf(cv::Mat(40, 5, CV_8UC1, cv::Scalar(7)))));
	EXPECT_TRUE(uniform->getBlackMatrix(e).empty());
	EXPECT_EQ(e.ErrMsg(), "NotFound GlobalHistogramBinarizerEx");
	EXPECT_TRUE(log.contains(kDebug, "vrk binarizeImage1 E"));

	// The same narrow shape with noise takes the path where the fallback succeeds, and must give
	// exactly the global histogram's matrix.
	cv::Mat img = RandomImage(5, 40, 9);
	e.Reset();
	Ref<BitMatrixEx> fast = Ref<FastWindowBinarizer>(new FastWindowBinarizer(SourceOf(img)))->getBlackMatrix(e);
	Ref<BitMatrixEx> global =
		Ref<GlobalHistogramBinarizerEx>(new GlobalHistogramBinarizerEx(SourceOf(img)))->getBlackMatrix(e);
	ASSERT_FALSE(fast.empty());
	ASSERT_FALSE(global.empty());
	EXPECT_TRUE(Same(MatrixOf(fast), MatrixOf(global)));
}

// ---- simple adaptive

TEST(SimpleAdaptiveBinarizer, WindowSides)
{
	// The pairs fit the smallest power of two that is at least an eighth of the side, held between
	// 16 and 256. 128 / 8 is 16, so 4; 129 needs 32, so 5; 5000 would need 1024 but stops at 8.
	const std::pair<int, int> cases[] = {{1, 4},   {100, 4}, {128, 4},  {129, 5},  {256, 5}, {300, 6},
	                                     {512, 6}, {513, 7}, {1024, 7}, {1025, 8}, {5000, 8}};
	for (auto [n, k] : cases)
		EXPECT_EQ(SimpleAdaptiveBinarizer::WindowLog2(n), k) << n;
}

// The window mean of every pixel summed directly, borders replicated.
cv::Mat SimpleAdaptiveReference(const cv::Mat& img)
{
	const int w = img.cols, h = img.rows;
	const int kw = SimpleAdaptiveBinarizer::WindowLog2(w), kh = SimpleAdaptiveBinarizer::WindowLog2(h);
	const int ww = 1 << kw, wh = 1 << kh;
	cv::Mat out(h, w, CV_8UC1);
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x) {
			long sum = 0;
			// The window has an even side, so it cannot be centred: for a side of 16 it runs from
			// 8 before the pixel to 7 after it. Clamping repeats the border pixels, so the sum
			// always has ww * wh terms, even for an image smaller than the window.
			for (int j = y - wh / 2; j < y + wh / 2; ++j)
				for (int i = x - ww / 2; i < x + ww / 2; ++i)
					sum += img.at<uint8_t>(std::clamp(j, 0, h - 1), std::clamp(i, 0, w - 1));
			// Black means that value + 3 is less than the mean. Multiplying by the window area
			// instead of dividing the sum keeps the test exact, with no rounding to agree on.
			out.at<uint8_t>(y, x) = (img.at<uint8_t>(y, x) + 3L) * ww * wh < sum;
		}
	return out;
}

TEST(SimpleAdaptiveBinarizer, MatchesDirectWindowMeans)
{
	// The first two sizes have different window sides for width and height (16 and 64, then 32 and
	// 16), so swapped axes would show. The other three are smaller than the window in at least one
	// direction and rest largely on repeated borders.
	const std::pair<int, int> sizes[] = {{100, 300}, {130, 40}, {1, 50}, {50, 1}, {7, 7}};
	for (auto [w, h] : sizes) {
		cv::Mat img = RandomImage(w, h, w * 7 + h);
		ErrorHandler e;
		Ref<BitMatrixEx> m =
			Ref<SimpleAdaptiveBinarizer>(new SimpleAdaptiveBinarizer(SourceOf(img)))->getBlackMatrix(e);
		ASSERT_FALSE(m.empty());
		EXPECT_TRUE(Same(MatrixOf(m), SimpleAdaptiveReference(img))) << w << "x" << h;
	}
}

TEST(SimpleAdaptiveBinarizer, BiasOfThree)
{
	ErrorHandler e;
	// 16 x 16 image, 16 x 16 window: the window of (8, 8) is exactly the image, so its mean is the image mean.
	struct Case
	{
		int centre, rest;
		bool black;
	};
	// mean = (centre + 255 * rest) / 256
	const Case cases[] = {{96, 100, true}, {96, 99, false}, {100, 100, false}};
	for (const Case& c : cases) {
		cv::Mat img(16, 16, CV_8UC1, cv::Scalar(c.rest));
		img.at<uint8_t>(8, 8) = static_cast<uint8_t>(c.centre);
		// Shift the rest by one level so that the mean including the centre is exactly c.rest.
		int total = c.rest * 256 - c.centre;
		// The other 255 pixels share what the centre leaves over. For centre 96 and mean 100 that
		// is 25600 - 96 = 25504 = 255 * 100 + 4, so four pixels get 101 and the rest 100.
		int base = total / 255, extra = total % 255;
		img.setTo(base);
		// Counts only the pixels it has raised, so skipping the centre costs none of them. extra
		// is at most 254 and there are 255 other pixels, so the loop ends inside the image.
		for (int i = 0, n = 0; n < extra; ++i)
			if (i != 8 * 16 + 8) {
				img.data[i] = static_cast<uint8_t>(base + 1);
				++n;
			}
		// Written again because setTo above has overwritten the centre.
		img.at<uint8_t>(8, 8) = static_cast<uint8_t>(c.centre);
		// Makes sure the mean is exact: one gray level more or less in the sum could tip the cases
		// that lie right on the limit.
		ASSERT_EQ(cv::sum(img)[0], c.rest * 256.0);
		Ref<BitMatrixEx> m =
			Ref<SimpleAdaptiveBinarizer>(new SimpleAdaptiveBinarizer(SourceOf(img)))->getBlackMatrix(e);
		EXPECT_EQ(m->get(8, 8), c.black) << c.centre << " vs mean " << c.rest;
	}
	// In a flat image value + 3 is above the mean everywhere, so nothing may turn black.
	cv::Mat uniform(40, 300, CV_8UC1, cv::Scalar(180));
	EXPECT_EQ(cv::countNonZero(MatrixOf(
				  Ref<SimpleAdaptiveBinarizer>(new SimpleAdaptiveBinarizer(SourceOf(uniform)))->getBlackMatrix(e))),
	          0);
}

// ---- adaptive threshold mean

TEST(AdaptiveThresholdMeanBinarizer, BlockSize)
{
	// A tenth of the width, lowered by one when even: 110 gives 11, 100 gives 10 and so 9, 640
	// gives 64 and so 63. OpenCV's adaptiveThreshold needs an odd window larger than 1, which the
	// 1 for widths 25 to 29 is not.
	const std::pair<int, int> cases[] = {{100, 9}, {110, 11}, {30, 3}, {25, 1}, {29, 1}, {640, 63}};
	for (auto [w, size] : cases)
		EXPECT_EQ(AdaptiveThresholdMeanBinarizer::BlockSize(w), size) << w;
}

TEST(AdaptiveThresholdMeanBinarizer, IsOpenCvsGaussianThreshold)
{
	cv::Mat img = kxtest::Blurred(RandomImage(120, 90, 21), 3.0);
	img.at<uint8_t>(0, 0) = 0; // top and bottom rows differ, so a row order slip shows
	ErrorHandler e;
	Ref<BitMatrixEx> m =
		Ref<AdaptiveThresholdMeanBinarizer>(new AdaptiveThresholdMeanBinarizer(SourceOf(img)))->getBlackMatrix(e);
	ASSERT_FALSE(m.empty());
	cv::Mat thresholded;
	// The block size is 11 because the image is 120 wide: 12, made odd. Despite the class name the
	// mean is Gaussian-weighted, and THRESH_BINARY leaves 0 where a pixel is at least 10 below it,
	// so black is thresholded == 0.
	cv::adaptiveThreshold(img, thresholded, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY, 11, 10);
	EXPECT_TRUE(Same(MatrixOf(m), thresholded == 0));
	EXPECT_EQ(m->get(0, 0), 1);
}

TEST(AdaptiveThresholdMeanBinarizer, SizeRules)
{
	ErrorHandler e;
	// Below 25 a side: the global histogram.
	cv::Mat narrow = RandomImage(24, 200, 4);
	Ref<BitMatrixEx> m =
		Ref<AdaptiveThresholdMeanBinarizer>(new AdaptiveThresholdMeanBinarizer(SourceOf(narrow)))->getBlackMatrix(e);
	Ref<BitMatrixEx> g =
		Ref<GlobalHistogramBinarizerEx>(new GlobalHistogramBinarizerEx(SourceOf(narrow)))->getBlackMatrix(e);
	ASSERT_FALSE(m.empty());
	EXPECT_TRUE(Same(MatrixOf(m), MatrixOf(g)));

	// 25 to 29 wide: no matrix and no error, every time.
	Ref<AdaptiveThresholdMeanBinarizer> b(new AdaptiveThresholdMeanBinarizer(SourceOf(RandomImage(27, 200, 4))));
	// Asked twice because nothing is stored after the first try, and the second must not turn into
	// an error or a stale matrix. Callers cannot rely on the error code here: they have to check
	// for the empty Ref.
	EXPECT_TRUE(b->getBlackMatrix(e).empty());
	EXPECT_TRUE(b->getBlackMatrix(e).empty());
	EXPECT_EQ(e.ErrCode(), 0);
	EXPECT_TRUE(b->getBlackRow(3, Ref<BitArrayEx>(), e).empty());

	// A flat image does give a matrix here, unlike with the global histogram: every pixel is 10
	// above its threshold, so all are white.
	cv::Mat uniform(60, 60, CV_8UC1, cv::Scalar(77));
	m = Ref<AdaptiveThresholdMeanBinarizer>(new AdaptiveThresholdMeanBinarizer(SourceOf(uniform)))->getBlackMatrix(e);
	ASSERT_FALSE(m.empty());
	EXPECT_EQ(cv::countNonZero(MatrixOf(m)), 0);
}

// ---- the adapter

namespace {

// A binarizer that hands out a given matrix.
class FixedBinarizer : public LegacyBinarizer
{
public:
	// Fills the base class's binarizedMatrix_ in advance, so the matrix a test sees is the given
	// one, whatever gray image the source holds.
	FixedBinarizer(Ref<LuminanceSource> source, Ref<BitMatrixEx> matrix) : LegacyBinarizer(source)
	{
		binarizedMatrix_ = matrix;
	}
};

// Copies the nonzero bytes unchanged instead of setting them to 1, so that a reader which takes
// only one particular value for black would be caught.
Ref<BitMatrixEx> LegacyMatrix(const cv::Mat& black)
{
	ErrorHandler e;
	Ref<BitMatrixEx> m(new BitMatrixEx(black.cols, black.rows, e));
	for (int y = 0; y < black.rows; ++y)
		for (int x = 0; x < black.cols; ++x)
			if (black.at<uint8_t>(y, x))
				m->getRowBoolPtr(y)[x] = static_cast<unsigned char>(black.at<uint8_t>(y, x)); // any nonzero byte
	return m;
}

} // namespace

TEST(BinaryBitmapEx, LibraryMatrixHasExactlyTheLegacyBlackPixels)
{
	cv::Mat pattern = RandomImage(37, 23, 8);
	// Clears about half of the pixels and leaves the others at 128 to 255, so the black pixels
	// carry many different byte values.
	pattern.setTo(0, pattern < 128);
	// One flat level, so no part of the pattern can come from the gray image. The width of 37 is
	// not a multiple of 8 and leaves a tail after the whole 8-byte words.
	cv::Mat gray(23, 37, CV_8UC1, cv::Scalar(0));
	kxtest::LogCapture log;
	BinaryBitmapEx bitmap(Ref<LegacyBinarizer>(new FixedBinarizer(SourceOf(gray), LegacyMatrix(pattern))),
	                      kxtest::LumView(gray));
	auto matrix = bitmap.getBlackMatrix();
	ASSERT_TRUE(matrix);
	ASSERT_EQ(matrix->width(), 37);
	ASSERT_EQ(matrix->height(), 23);
	for (int y = 0; y < 23; ++y)
		for (int x = 0; x < 37; ++x)
			EXPECT_EQ(matrix->get(x, y), pattern.at<uint8_t>(y, x) != 0) << x << "," << y;
	// Compares pointers: the converted matrix is kept, and the log line below must then appear
	// once for the two calls.
	EXPECT_EQ(bitmap.getBlackMatrix(), matrix) << "kept";
	EXPECT_EQ(log.count(kDebug, "vrk BinaryBitmapEx getBlackMatrix"), 1);
	EXPECT_TRUE(log.contains(kDebug, "vrk BinaryBitmapEx getBlackMatrix w: 37, h:23"));
}

// The word-at-a-time conversions give the bytes of the per-pixel rule, at any length and offset
// (the tail and unaligned words included), for bytes of every value.
TEST(ByteMasks, MatchThePerPixelRule)
{
	std::mt19937 random(11);
	std::vector<uint8_t> src(300), dst(300), flipped(300);
	// About a quarter of the bytes are zero, so zero and nonzero bytes meet within one word, where
	// a carry from one byte into the next would show.
	for (uint8_t& b : src)
		b = static_cast<uint8_t>(random() % 4 == 0 ? 0 : random());
	// Three bytes that tricks on whole words easily get wrong: only the top bit set, only the
	// lowest bit set, and all but the top bit set.
	src[5] = 0x80;
	src[6] = 0x01;
	src[7] = 0x7F;
	for (size_t offset : {0u, 1u, 3u})
		for (size_t n : {0u, 1u, 7u, 8u, 9u, 64u, 255u}) {
			for (bool invert : {false, true}) {
				// 0x5A is neither of the two mask values, so a byte written before offset or after
				// offset + n is noticed. The furthest end is 3 + 255 = 258 of 300, which leaves
				// bytes to watch behind every range.
				std::fill(dst.begin(), dst.end(), 0x5A);
				ZXing::NonzeroToMask(src.data() + offset, dst.data() + offset, n, invert);
				for (size_t i = 0; i < dst.size(); ++i) {
					const bool inside = i >= offset && i < offset + n;
					const uint8_t want = inside ? static_cast<uint8_t>((src[i] != 0) != invert ? 0xFF : 0) : 0x5A;
					ASSERT_EQ(dst[i], want) << "offset " << offset << " n " << n << " i " << i << " invert " << invert;
				}
			}
			// InvertBytes works in place, so each length starts from a fresh copy.
			flipped = src;
			ZXing::InvertBytes(flipped.data() + offset, n);
			for (size_t i = 0; i < src.size(); ++i) {
				const bool inside = i >= offset && i < offset + n;
				ASSERT_EQ(flipped[i], inside ? static_cast<uint8_t>(src[i] ^ 0xFF) : src[i]) << n << " " << i;
			}
		}
}

TEST(BinaryBitmapEx, ReadsTheMatrixAndItsInverse)
{
	cv::Mat qr = kxtest::RenderSymbol(BarcodeFormat::QRCode, "legacy matrix", 3);
	cv::Mat light(qr.size(), CV_8UC1, cv::Scalar(255)); // the readers must see the matrix, not the view
	DecodeHints hints;

	// The mask is taken from the dark pixels of the symbol, so this bitmap reads at once and no
	// longer does after invert().
	BinaryBitmapEx normal(Ref<LegacyBinarizer>(new FixedBinarizer(SourceOf(light), LegacyMatrix(qr == 0))),
	                      kxtest::LumView(light));
	Results found = normal.readMultiple(hints, 255);
	ASSERT_EQ(found.size(), 1u);
	EXPECT_EQ(found[0].text(), "legacy matrix");
	normal.invert();
	EXPECT_TRUE(normal.readMultiple(hints, 255).empty());

	// The opposite start: the light pixels are marked black, so the symbol appears only once the
	// bitmap is inverted.
	BinaryBitmapEx flipped(Ref<LegacyBinarizer>(new FixedBinarizer(SourceOf(light), LegacyMatrix(qr != 0))),
	                       kxtest::LumView(light));
	EXPECT_TRUE(flipped.readMultiple(hints, 255).empty());
	flipped.invert();
	EXPECT_TRUE(flipped.inverted());
	found = flipped.readMultiple(hints, 255);
	ASSERT_EQ(found.size(), 1u);
	EXPECT_EQ(found[0].text(), "legacy matrix");

	// Only matrix symbologies: a request for linear codes alone reads nothing.
	EXPECT_TRUE(flipped.readMultiple(DecodeHints().setFormats(BarcodeFormat::EAN13), 255).empty());
	EXPECT_EQ(flipped.readMultiple(DecodeHints().setFormats(BarcodeFormat::QRCode | BarcodeFormat::EAN13), 255).size(),
	          1u);
}

TEST(BinaryBitmapEx, FailedBinarizationGivesNoMatrix)
{
	// Five columns of one gray level: the fast window hands over to the global histogram, which
	// finds no threshold.
	cv::Mat uniform(50, 5, CV_8UC1, cv::Scalar(128));
	auto bitmap = CreateBitmap(BinarizerEnum::FastWindow, kxtest::LumView(uniform));
	auto* ex = dynamic_cast<BinaryBitmapEx*>(bitmap.get());
	// Has to stop the test here, because the lines below use the pointer.
	ASSERT_NE(ex, nullptr);
	EXPECT_FALSE(ex->getBlackMatrix());
	// Reading without a matrix gives an empty list; the reason is available only from the
	// getBlackMatrix that takes a handler.
	EXPECT_TRUE(ex->readMultiple(DecodeHints(), 255).empty());
	ErrorHandler e;
	EXPECT_TRUE(ex->getBlackMatrix(e).empty());
	EXPECT_EQ(e.ErrMsg(), "NotFound GlobalHistogramBinarizerEx");
}

TEST(BinaryBitmapEx, LinearCodesAreNotReadFromLegacyMatrices)
{
	cv::Mat ean = kxtest::RenderSymbol(BarcodeFormat::EAN13, "4006381333931", 3);
	DecodeHints hints;
	// The control: the local-average bitmap reads this very image, so the empty results below are
	// due to the kind of bitmap and not to the rendering.
	EXPECT_EQ(CreateBitmap(BinarizerEnum::LocalAverage, kxtest::LumView(ean))->readMultiple(hints, 255).size(), 1u);
	for (auto b : {BinarizerEnum::FastWindow, BinarizerEnum::SimpleAdaptive, BinarizerEnum::AdaptiveThresholdMean}) {
		auto bitmap = CreateBitmap(b, kxtest::LumView(ean));
		EXPECT_TRUE(bitmap->readMultiple(hints, 255).empty()) << int(b);
		bitmap->invert();
		EXPECT_TRUE(bitmap->readMultiple(hints, 255).empty()) << int(b);
	}
}

// ---- the local-average bitmap

TEST(HybridBinarizerZx, LogsTheBlockGridFromFortyPixels)
{
	struct Case
	{
		int width, height;
		const char* first; // nullptr: no messages
		const char* second;
	};
	// Both sides have to reach 40 before the messages appear. The grid has blocks of 8 pixels,
	// rounded up: 40 gives 5, and 41 gives 6 with a partly filled last block.
	const Case cases[] = {
		{39, 60, nullptr, nullptr},
		{60, 39, nullptr, nullptr},
		{40, 40, "vrk HybridBinarizerEx construct width: 40, h: 40",
	     "vrk CalculateBlackPoints construct subWidth: 5, subHeight: 5"},
		{41, 41, "vrk HybridBinarizerEx construct width: 41, h: 41",
	     "vrk CalculateBlackPoints construct subWidth: 6, subHeight: 6"},
	};
	for (const Case& c : cases) {
		cv::Mat img = RandomImage(c.width, c.height, 1);
		kxtest::LogCapture log;
		HybridBinarizerZx bitmap(kxtest::LumView(img));
		bitmap.readMultiple(DecodeHints(), 255);
		// Inverting and reading again must not compute the grid a second time, so each message is
		// still expected once.
		bitmap.invert();
		bitmap.readMultiple(DecodeHints(), 255);
		if (!c.first) {
			EXPECT_FALSE(log.containsSubstring("vrk HybridBinarizerEx")) << c.width << "x" << c.height;
			EXPECT_FALSE(log.containsSubstring("vrk CalculateBlackPoints"));
		} else {
			EXPECT_EQ(log.count(kDebug, c.first), 1) << "once per bitmap";
			EXPECT_EQ(log.count(kDebug, c.second), 1);
		}
	}
}
