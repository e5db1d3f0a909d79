// SPDX-License-Identifier: Apache-2.0
#include "decode/SimpleAdaptiveBinarizer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ZXing {
// Marks a pixel black when it is clearly darker than the mean of the window around it. The column
// sums cover the window's rows and slide down one row at a time, while a second sum slides across
// them, so the work per pixel does not grow with the window. The result is published only once the
// whole matrix is filled.
inline namespace kxdecode {

namespace {

constexpr uint32_t kBias = 3; // a pixel must lie more than this below its window mean to be black

} // namespace

SimpleAdaptiveBinarizer::SimpleAdaptiveBinarizer(Ref<LuminanceSource> source) : LazyBinarizer(source) {}

SimpleAdaptiveBinarizer::~SimpleAdaptiveBinarizer() = default;

Ref<Binarizer> SimpleAdaptiveBinarizer::createBinarizer(Ref<LuminanceSource> source)
{
	return Ref<Binarizer>(new SimpleAdaptiveBinarizer(source));
}

int SimpleAdaptiveBinarizer::WindowLog2(int n)
{
	if (n <= 128)
		return 4;
	if (n <= 256)
		return 5;
	if (n <= 512)
		return 6;
	if (n <= 1024)
		return 7;
	return 8;
}

void SimpleAdaptiveBinarizer::binarizeImage(ErrorHandler& err_handler)
{
	Ref<BitMatrixEx> matrix(new BitMatrixEx(width_, height_, err_handler));
	if (err_handler.ErrCode())
		return;

	const int w = width_;
	const int h = height_;
	const int kw = WindowLog2(w);
	const int kh = WindowLog2(h);
	const int halfW = (1 << kw) / 2;
	const int halfH = (1 << kh) / 2;
	// The window holds 2^shift pixels, so scaling the pixel up replaces a division. With shift at
	// most 16, 258 << 16 still fits 32 bits.
	const int shift = kw + kh;

	ArrayRef<char> image = source_->getMatrix();
	const auto* lum = reinterpret_cast<const uint8_t*>(image.data());
	auto L = [&](int x, int y) -> uint32_t { return lum[static_cast<size_t>(y) * w + x]; };

	// Window rows y - halfH .. y + halfH - 1, the border replicated.
	std::vector<uint32_t> columns(w);
	for (int x = 0; x < w; ++x) {
		// Row 0 stands in for the halfH rows above the image as well as itself: for halfH 8 that
		// is 9 + 7 = 16 rows.
		uint32_t c = L(x, 0) * (halfH + 1);
		for (int j = 1; j < halfH; ++j)
			c += L(x, std::min(j, h - 1));
		columns[x] = c;
	}

	unsigned char* bits = matrix->bits();
	const uint32_t* C = columns.data();
	for (int y = 0; y < h; ++y) {
		uint32_t s = C[0] * (halfW + 1);
		for (int i = 1; i < halfW; ++i)
			s += C[std::min(i, w - 1)];

		const uint8_t* in = lum + static_cast<size_t>(y) * w;
		unsigned char* out = bits + static_cast<size_t>(y) * w;
		for (int x = 0; x < w; ++x) {
			// With shift 8 and a window mean of 100, s is 25600: a pixel of 96 gives 25344 and is
			// black, 97 gives 25600 and is not.
			out[x] = ((in[x] + kBias) << shift) < s;
			// The difference may wrap below zero, but unsigned addition still brings s to the
			// right sum.
			if (x + 1 < w)
				s += C[std::min(x + halfW, w - 1)] - C[std::max(0, x - halfW)];
		}

		if (y + 1 < h) {
			const uint8_t* enter = lum + static_cast<size_t>(std::min(y + halfH, h - 1)) * w;
			const uint8_t* leave = lum + static_cast<size_t>(std::max(0, y - halfH)) * w;
			for (int x = 0; x < w; ++x)
				columns[x] += enter[x] - static_cast<uint32_t>(leave[x]);
		}
	}
	binarizedMatrix_ = matrix;
}

} // namespace kxdecode
} // namespace ZXing
