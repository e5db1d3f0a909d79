// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "decode/LumImage.h"

#include <list>
#include <vector>

namespace ZXing {
inline namespace kxdecode {

// Layer 0 is the input view; each further layer is the last one box-averaged down by the factor.
class KX_EXPORT LumImagePyramid
{
public:
	// Adds layers while the longer side of the last exceeds threshold (none for threshold <= 0).
	LumImagePyramid(const ImageView& iv, int threshold, int factor);

	std::vector<ImageView> layers;

private:
	void addLayer();

	int N;
	std::list<LumImage> buffers;
};

} // namespace kxdecode
} // namespace ZXing
