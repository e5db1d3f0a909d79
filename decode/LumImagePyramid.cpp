// SPDX-License-Identifier: Apache-2.0
#include "decode/LumImagePyramid.h"

#include <algorithm>
#include <stdexcept>

namespace ZXing {
// Builds ever smaller copies of an image by averaging N x N boxes. The constructor calls addLayer
// until the longer side is within the threshold: 1000 pixels with threshold 500 and factor 2 stop
// at 500. The entries of layers are plain views, so the pixels of layer 0 stay the caller's and
// the others live in buffers.
inline namespace kxdecode {

LumImagePyramid::LumImagePyramid(const ImageView& iv, int threshold, int factor) : N(factor)
{
	// A factor of 1 would never shrink a layer, and the loop below would not end.
	if (factor < 2)
		throw std::invalid_argument("Invalid DecodeHints::downscaleFactor");

	layers.push_back(iv);
	if (threshold <= 0)
		return;
	// A layer must keep at least one pixel each way, however lopsided the input.
	while (std::max(layers.back().width(), layers.back().height()) > threshold && layers.back().width() >= N
	       && layers.back().height() >= N)
		addLayer();
}

void LumImagePyramid::addLayer()
{
	const ImageView& siv = layers.back();
	// Integer division drops leftover columns and rows: 5 wide by factor 2 gives 2.
	buffers.emplace_back(siv.width() / N, siv.height() / N);
	LumImage& div = buffers.back();
	uint8_t* d = div.pixels();
	const int area = N * N;

	for (int dy = 0; dy < div.height(); ++dy)
		for (int dx = 0; dx < div.width(); ++dx) {
			// Starting at half the area rounds to nearest: 10, 11, 11, 11 give 45 / 4 = 11, not
			// 10.
			int sum = area / 2;
			for (int ty = 0; ty < N; ++ty)
				for (int tx = 0; tx < N; ++tx)
					sum += *siv.data(dx * N + tx, dy * N + ty);
			*d++ = static_cast<uint8_t>(sum / area);
		}

	// This may reallocate layers and leave siv dangling, so it comes last.
	layers.push_back(div);
}

} // namespace kxdecode
} // namespace ZXing
