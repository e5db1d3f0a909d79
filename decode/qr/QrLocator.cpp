// SPDX-License-Identifier: Apache-2.0
#include "decode/qr/QrLocator.h"

#include "decode/qr/CodeGrid.h"
#include "decode/qr/QrFormat.h"

namespace kx::qr {

// Fits a grid to each candidate triple and keeps the one whose format information has the fewest
// wrong bits; out is written only when that count is within kMaxFormatDistance.
bool LocateQr(const cv::Mat& gray, QrLocation& out)
{
	if (gray.empty() || gray.type() != CV_8UC1)
		return false;
	CodeGrid best;
	bool found = false;
	for (const FinderTriple& t : CodeCandidates(gray)) {
		CodeGrid grid;
		// A tie keeps the earlier candidate.
		if (!FitCodeGrid(gray, t, grid) || (found && grid.formatDistance >= best.formatDistance))
			continue;
		best = grid;
		found = true;
		if (best.formatDistance == 0)
			break;
	}
	if (!found || best.formatDistance > kMaxFormatDistance)
		return false;
	best.corners(out.corners);
	out.version = best.version;
	out.mirrored = best.mirrored;
	return true;
}

} // namespace kx::qr
