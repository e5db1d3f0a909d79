// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ZXing/Result.h>

namespace ZXing {
inline namespace kxdecode {

// Whether found is the symbol kept already, by zxing-cpp 1.4's rule for results of one image
// (kept == found with kept as this): the same format and the same bytes, and then for a matrix
// code the centre of found's position inside kept's; for a linear code found's top-left or
// bottom-left corner nearer to kept's top-left than half kept's length, both measured as the larger
// coordinate difference (kept's length from its top-left to its bottom-right corner, halved in
// integers). The library asserts that kept was read on exactly one line; here the rule holds for
// any number of lines.
bool SameSymbol(const Result& kept, const Result& found);

} // namespace kxdecode
} // namespace ZXing
