// SPDX-License-Identifier: Apache-2.0
#include "engine/extended/FrameCodes.h"

#include "engine/ImageToFrame.h"

namespace kx {

// Compares reads by format, text and position, so equal texts in separate places stay separate
// codes; of two reads of one symbol, the list keeps the first.
bool SameCode(const RegionRead& a, const RegionRead& b)
{
	if (a.format != b.format || a.text != b.text)
		return false;
	return Inside(a.corners, Centre(b.corners)) || Inside(b.corners, Centre(a.corners));
}

bool AddCode(std::vector<FrameCode>& codes, const FrameCode& code)
{
	for (const FrameCode& c : codes)
		if (SameCode(c.read, code.read))
			return false;
	codes.push_back(code);
	return true;
}

} // namespace kx
