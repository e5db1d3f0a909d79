// SPDX-License-Identifier: Apache-2.0
#include "decode/qr/QrVersion.h"

#include <bitset>
#include <climits>

namespace kx::qr {

namespace {

constexpr uint32_t kVersionGenerator = 0x1F25; // x^12 + x^11 + x^10 + x^9 + x^8 + x^5 + x^2 + 1

} // namespace

int VersionOfDimension(int dimension)
{
	if (dimension < Dimension(kMinVersion) || dimension > Dimension(kMaxVersion) || (dimension - 17) % 4 != 0)
		return 0;
	return (dimension - 17) / 4;
}

std::vector<int> AlignmentCentres(int version)
{
	if (version < 2 || version > kMaxVersion)
		return {};
	// The first is always 6 and the last 6 from the far edge; those between are evenly spaced by
	// an even step, the odd remainder going to the first gap.
	const int count = version / 7 + 2;
	const int last = Dimension(version) - 7;
	const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
	std::vector<int> centres(count);
	centres[0] = 6;
	for (int i = count - 1, pos = last; i >= 1; --i, pos -= step)
		centres[i] = pos;
	return centres;
}

uint32_t VersionBits(int version)
{
	uint32_t rem = uint32_t(version) << 12;
	for (int bit = 17; bit >= 12; --bit)
		if (rem & (1u << bit))
			rem ^= kVersionGenerator << (bit - 12);
	return (uint32_t(version) << 12) | rem;
}

int NearestVersion(uint32_t bits, int& distance)
{
	int best = 0;
	distance = INT_MAX;
	for (int v = kFirstVersionWithInfo; v <= kMaxVersion; ++v) {
		const int d = int(std::bitset<18>(bits ^ VersionBits(v)).count());
		if (d < distance) {
			distance = d;
			best = v;
		}
	}
	return best;
}

} // namespace kx::qr
