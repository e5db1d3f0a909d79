// SPDX-License-Identifier: Apache-2.0
#include "decode/SameSymbol.h"

#include "decode/guard/AbortGuard.h"

#include <ZXing/Quadrilateral.h>

#include <algorithm>
#include <cstdlib>

namespace ZXing {
// Tells a repeated find from a new symbol by format, then place, then bytes, leaving the guarded
// library call for last.
inline namespace kxdecode {

namespace {

int Distance(PointI a, PointI b)
{
	return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

bool SamePlace(const Result& kept, const Result& found)
{
	const Position& k = kept.position();
	const Position& f = found.position();
	if (BarcodeFormats(BarcodeFormat::MatrixCodes).testFlag(kept.format()))
		return IsInside(Center(f), k);
	// From (10,20) to (211,60) the length is 201 and its half 100: a corner 99 away matches, one
	// 100 away does not.
	const int length = Distance(k.topLeft(), k.bottomRight());
	return std::min(Distance(f.topLeft(), k.topLeft()), Distance(f.bottomLeft(), k.topLeft())) < length / 2;
}

// The bytes are the library's to give: asked inside the guard.
bool SameBytes(const Result& kept, const Result& found)
{
	bool same = false;
	// A comparison the guard had to abandon counts as different bytes.
	return CatchAbort([&] { same = kept.bytes() == found.bytes(); }) && same;
}

} // namespace

bool SameSymbol(const Result& kept, const Result& found)
{
	return kept.format() == found.format() && SamePlace(kept, found) && SameBytes(kept, found);
}

} // namespace kxdecode
} // namespace ZXing
