// SPDX-License-Identifier: Apache-2.0
#include "engine/extended/RecordVersion.h"

#include <iterator>

namespace kx {

namespace {

// Sizes must ascend, as VersionFor stops at the first one that does not fit. The asserts below tie
// the last entry to the current struct.
constexpr uint32_t kOptionsSizes[] = {KX_SCAN_OPTIONS_V1_SIZE, KX_SCAN_OPTIONS_V2_SIZE, KX_SCAN_OPTIONS_V3_SIZE,
                                      KX_SCAN_OPTIONS_V4_SIZE, KX_SCAN_OPTIONS_V5_SIZE};
constexpr uint32_t kReportSizes[] = {KX_SCAN_REPORT_V1_SIZE, KX_SCAN_REPORT_V2_SIZE, KX_SCAN_REPORT_V3_SIZE,
                                     KX_SCAN_REPORT_V4_SIZE, KX_SCAN_REPORT_V5_SIZE, KX_SCAN_REPORT_V6_SIZE};
static_assert(kOptionsSizes[std::size(kOptionsSizes) - 1] == sizeof(KXScanOptions), "a version per size");
static_assert(kReportSizes[std::size(kReportSizes) - 1] == sizeof(KXScanReport), "a version per size");

template <size_t N>
int VersionFor(uint32_t size, const uint32_t (&sizes)[N])
{
	int version = 0;
	// The bound is tested before the entry is read. A size between the second and third entries
	// gives 2, and one beyond the last gives N.
	while (size_t(version) < N && size >= sizes[version])
		++version;
	return version;
}

} // namespace

int VersionOf(const KXScanOptions* options)
{
	return options ? VersionFor(options->size, kOptionsSizes) : 0;
}

int VersionOf(const KXScanReport* report)
{
	return report ? VersionFor(report->size, kReportSizes) : 0;
}

size_t CodeStride(const KXScanOptions& options)
{
	// Records before version 4 may end ahead of codeStride, so the version is checked before the
	// field is read.
	if (VersionOf(&options) < 4)
		return KX_FRAME_CODE_V1_SIZE;
	if (options.codeStride == 0)
		return KX_FRAME_CODE_V2_SIZE;
	// A stride shorter than the first entry layout would make neighbouring entries overlap.
	return options.codeStride >= KX_FRAME_CODE_V1_SIZE ? size_t(options.codeStride) : 0;
}

} // namespace kx
