// SPDX-License-Identifier: Apache-2.0
#include "foundation/records.h"

#include <gtest/gtest.h>

#include <cstddef>

// Checks the public records from the C++ side: their layout, type names and start values. The
// layout numbers come from this function, which is compiled as C, so its entry order and the
// expected table must change together.
extern "C" size_t kx_c_layout(size_t* out, size_t max);

TEST(Records, CCompilerSeesTheSameLayout)
{
	// The 36 entries assume 8-byte pointers: the third record's pointer sits at 8 and the next
	// field at 16.
	const size_t expected[] = {
		1020, 4,   8,   9,   12,  16,  1016, 368, 152, 156, 160, 200, 208, 240, 244, 256, 260, 264,
		268,  272, 280, 288, 300, 304, 308,  312, 316, 340, 344, 352, 356, 360, 24,  8,   16,  20,
	};
	size_t got[64] = {};
	size_t n = kx_c_layout(got, 64);
	// Stops before the loop could index past the expected table if the counts differ.
	ASSERT_EQ(n, sizeof(expected) / sizeof(expected[0]));
	for (size_t i = 0; i < n; ++i)
		EXPECT_EQ(got[i], expected[i]) << "entry " << i;
}

TEST(Records, CodeTypeNames)
{
	const char* names[] = {"qrcode", "alipayroundcode", "wechatroundcode", "othercode", "noncode", "reserve"};
	ASSERT_EQ(sizeof(codeTypeName) / sizeof(codeTypeName[0]), 6u);
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(codeTypeName[i], names[i]);
	// Codes outside the table on either side fall back to the name at index 4.
	EXPECT_EQ(kx::CodeTypeNameOf(7), "noncode");
	EXPECT_EQ(kx::CodeTypeNameOf(-1), "noncode");
}

TEST(Records, StartValues)
{
	ImageResult region;
	EXPECT_TRUE(region.image.empty());
	EXPECT_EQ(region.cropWidth, 0);
	EXPECT_EQ(region.codeType, 0);
	EXPECT_FLOAT_EQ(region.scaleX, 1.0f);
	EXPECT_FLOAT_EQ(region.scaleY, 1.0f);
	EXPECT_FLOAT_EQ(region.qrInfo.scaleX, 1.0f);
	EXPECT_FLOAT_EQ(region.qrInfo.scaleY, 1.0f);
	EXPECT_FALSE(region.qrInfo.valid);
	EXPECT_FALSE(region.qrInfo.hasTransform);

	CodePointLocationInfo info;
	// 4 is the index of "noncode" in the name table, in line with noCode being true.
	EXPECT_EQ(info.codeType, 4);
	EXPECT_TRUE(info.noCode);
	EXPECT_TRUE(info.notDecoded);
	EXPECT_EQ(info.cloudPicture, nullptr);

	QRRatioInfo ratio;
	EXPECT_FLOAT_EQ(ratio.reservedRatio, 0.1f);
	EXPECT_FLOAT_EQ(ratio.QRMaxRatioOfMinEdge, 0.35f);
	EXPECT_FLOAT_EQ(ratio.minMarginRatio, 0.15f);
	WarpInfo warp;
	EXPECT_FALSE(warp.hasWarp);
}
