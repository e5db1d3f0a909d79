// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace ZXing {
inline namespace kxdecode {

// Per-block statistics of the legacy block binarizers; getBlockArray starts them at 0, 255, 0, 0.
struct BINARIZER_BLOCK
{
	int sum = 0;
	int min = 0;
	int max = 0;
	int threshold = 0;
};

} // namespace kxdecode
} // namespace ZXing
