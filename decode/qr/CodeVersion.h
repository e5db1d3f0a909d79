// SPDX-License-Identifier: Apache-2.0
#pragma once

// The version of the code a finder triple frames: from its version information, read where each
// candidate version would have it, or from its timing patterns, or from the patterns' spacing.

#include "decode/qr/FinderTriples.h"

#include <opencv2/core.hpp>

namespace kx::qr {

// The version its information says, or else the one the timing patterns count when the spacing
// agrees, or else the spacing's (damage may add or hide a timing run); 0 for none.
int ChooseVersion(const cv::Mat& gray, const FinderTriple& triple);

// How far the timing patterns between the triple's patterns are from the count its spacing
// expects, at the better of the two: a pattern placed on the wrong side of the other two puts
// them outside the code.
int TimingMismatch(const cv::Mat& gray, const FinderTriple& triple);

} // namespace kx::qr
