// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ZXing/DecodeHints.h>

#include <cstdint>
#include <utility>

namespace ZXing {
inline namespace kxdecode {

// The decode layer's binarization strategies; only the low byte is examined.
enum class BinarizerEnum : uint8_t
{
	LocalAverage = 0,
	FastWindow = 1,
	SimpleAdaptive = 2,
	AdaptiveThresholdMean = 3,
	GlobalHistogram = 4,
	FixedThreshold = 5,
	BoolCast = 6,
};

// The library's own binarizer enumeration of the settings, named without the legacy Binarizer class in sight.
using HintsBinarizer = decltype(std::declval<const DecodeHints&>().binarizer());

} // namespace kxdecode
} // namespace ZXing
