// SPDX-License-Identifier: Apache-2.0
#include "decode/ReadLayer.h"

#include "decode/SameSymbol.h"

#include <ZXing/Quadrilateral.h>

#include <algorithm>

namespace ZXing {
inline namespace kxdecode {

namespace {

bool Contains(const Results& results, const Result& r)
{
	return std::any_of(results.begin(), results.end(), [&](const Result& kept) { return SameSymbol(kept, r); });
}

} // namespace

bool ReadLayer(ReaderBitmap& bitmap, int inputWidth, const DecodeHints& hints, Results& results, int& budget)
{
	// The installed library has no tryInvert setting: the inverted pass always runs.
	for (int pass = 0; pass < 2; ++pass) {
		if (pass == 1)
			bitmap.invert();
		Results found = bitmap.readMultiple(hints, budget);
		for (Result& r : found) {
			if (bitmap.width() != inputWidth && bitmap.width() > 0)
				r.setPosition(Scale(r.position(), inputWidth / bitmap.width()));
			if (!Contains(results, r)) {
				results.push_back(std::move(r));
				--budget;
			}
		}
		if (budget < 1)
			return false;
	}
	return true;
}

} // namespace kxdecode
} // namespace ZXing
