// SPDX-License-Identifier: Apache-2.0
#include "decode/ReaderBitmap.h"

#include "decode/LibraryReader.h"

#include <algorithm>

namespace ZXing {
// Reduces a single read to readMultiple with a limit of one, and prepares the settings for a
// library call on one layer.
inline namespace kxdecode {

Result ReaderBitmap::read(const DecodeHints& hints) const
{
	Results found = readMultiple(hints, 1);
	return found.empty() ? LibraryNoResult() : std::move(found.front());
}

DecodeHints ReaderBitmap::LayerHints(const DecodeHints& hints, int maxSymbols)
{
	DecodeHints layerHints = hints;
	layerHints.setTryDownscale(false);
	// Clamped before narrowing: 300 becomes 255, where a bare cast would wrap to 44.
	layerHints.setMaxNumberOfSymbols(static_cast<uint8_t>(std::clamp(maxSymbols, 0, 255)));
	return layerHints;
}

} // namespace kxdecode
} // namespace ZXing
