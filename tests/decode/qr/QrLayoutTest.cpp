// SPDX-License-Identifier: Apache-2.0
// The version, format and layout tables against codes the library's writer drew.
#include "decode/qr/QrFormat.h"
#include "decode/qr/QrLayout.h"
#include "decode/qr/QrVersion.h"

#include "support/QrCodes.h"

#include <gtest/gtest.h>

using namespace kx::qr;

namespace {

class EveryVersion : public ::testing::TestWithParam<char>
{
};

} // namespace

TEST_P(EveryVersion, TablesMatchTheWritersCodes)
{
	for (int v = kMinVersion; v <= kMaxVersion; ++v) {
		SCOPED_TRACE("version " + std::to_string(v));
		const cv::Mat modules = kxtest::QrModules(kxtest::TextOfVersion(v, GetParam()), GetParam());
		const int d = Dimension(v);
		ASSERT_EQ(modules.rows, d);
		EXPECT_EQ(VersionOfDimension(d), v);
		// Both copies of the format are one valid format, and the fixed patterns are where we draw them.
		const uint32_t first = ReadBits(modules, FormatModules(d, 0)), second = ReadBits(modules, FormatModules(d, 1));
		EXPECT_EQ(first, second);
		const Format f = NearestFormat(uint16_t(first), uint16_t(second));
		EXPECT_EQ(f.distance, 0);
		EXPECT_EQ(f.data >> 3, GetParam() == 'L' ? 1 : 2); // the level's bits: L 01, H 10
		for (int copy = 0; copy < 2 && v >= kFirstVersionWithInfo; ++copy) {
			EXPECT_EQ(ReadBits(modules, VersionModules(d, copy)), VersionBits(v)) << "copy " << copy;
		}
		cv::Mat drawn = modules.clone();
		DrawFixedPatterns(drawn, v);
		EXPECT_EQ(cv::countNonZero(drawn != modules), 0);
	}
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryVersion, ::testing::Values('L', 'H'));

TEST(QrVersion, NearestVersionCorrectsThreeBitsAndNoMore)
{
	const uint32_t bits = VersionBits(23);
	int distance = 0;
	EXPECT_EQ(NearestVersion(bits ^ 0x20101, distance), 23);
	EXPECT_EQ(distance, 3);
	EXPECT_EQ(AlignmentCentres(1).size(), 0u);
	EXPECT_EQ(AlignmentCentres(40), (std::vector<int>{6, 30, 58, 86, 114, 142, 170}));
	EXPECT_EQ(VersionOfDimension(22), 0);
}

TEST(QrFormat, EitherCopyMayBeTheGoodOne)
{
	const uint16_t bits = FormatBits(0x0D);
	EXPECT_EQ(NearestFormat(bits, 0x7FFF).data, 0x0D);
	const Format f = NearestFormat(bits ^ 0x0F00, bits ^ 0x0005);
	EXPECT_EQ(f.data, 0x0D);
	EXPECT_EQ(f.distance, 2);
}
