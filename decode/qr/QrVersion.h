// SPDX-License-Identifier: Apache-2.0
#pragma once

// What a QR code's version fixes: its size, where its alignment patterns sit, and the version
// information that codes of version 7 and above carry twice.

#include <cstdint>
#include <vector>

namespace kx::qr {

constexpr int kMinVersion = 1;
constexpr int kMaxVersion = 40;
// Versions below this carry no version information.
constexpr int kFirstVersionWithInfo = 7;

// Modules a side.
constexpr int Dimension(int version)
{
	return 17 + 4 * version;
}

// The version of a size, 0 for a size no version has.
int VersionOfDimension(int dimension);

// The row (and column) indices of the alignment patterns' centres; empty for version 1.
std::vector<int> AlignmentCentres(int version);

// The 18 bits of version information of a version (6 data bits and their BCH check bits).
uint32_t VersionBits(int version);

// The version whose information is nearest to bits; distance receives the bits that differ.
int NearestVersion(uint32_t bits, int& distance);

// Version information with at most this many wrong bits is trusted.
constexpr int kMaxVersionDistance = 3;

} // namespace kx::qr
