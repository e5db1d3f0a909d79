// SPDX-License-Identifier: Apache-2.0
#include "engine/LocationReport.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Takes the length from the caller because the record's texts carry no terminator; embedded zero
// bytes stay in the string and take part in comparisons.
std::string Field(const char* p, size_t n)
{
	return std::string(p, n);
}

// Setting every byte, padding included, gives the tests a known background: zeros allow a
// comparison of the whole record, 0xAB shows which bytes were never written.
PointLocationInfo Filled(unsigned char pattern)
{
	PointLocationInfo out;
	memset(&out, pattern, sizeof(out));
	return out;
}

} // namespace

// Compares the whole record byte for byte, so a stray write to a field not set below fails too.
TEST(LocationReport, WorkedExample)
{
	CodePointLocationInfo info;
	info.coordinateX = 412;
	info.coordinateY = 188;
	info.width = 300;
	info.height = 298;
	info.superWidth = 300;
	info.superHeight = 298;
	info.codeType = 0;
	info.noCode = false;
	info.detectTime = 23;
	info.notDecoded = false;
	info.decodeSuccess = info.decodeSuccess2 = 1;
	info.decodeTime = info.decodeTime2 = 9;
	info.codeWidth = 300;
	info.codeHeight = 298;

	PointLocationInfo out = Filled(0);
	ASSERT_EQ(processPointData2String(info, &out), 0);

	PointLocationInfo expected;
	memset(&expected, 0, sizeof(expected));
	const std::string location =
		"score:0,coordinatex:412,coordinatey:188,width:300,height:298,superwidth:300,superheight:298,category:0";
	memcpy(expected.qrCodeDetectResult, location.data(), location.size());
	// The text has 90 characters when all eight numbers have one digit; six three-digit numbers
	// here add two each, giving 102.
	expected.qrCodeDetectResultLen = 102;
	expected.noCode = 0;
	memcpy(expected.qrCodeDetectQrCodeNum, "all:1;qrcode:1", 14);
	expected.detectTime = 23;
	memcpy(expected.codeType, "qrcode", 6);
	expected.codeTypeLen = 6;
	// This mark, the one below and the "None" text have no counterpart in the input set above;
	// they are expected as fixed values.
	expected.spaceMark = 0x20;
	expected.constantOne = 1;
	expected.notDecoded = 0;
	expected.decodeSuccess = expected.decodeSuccess2 = 1;
	expected.decodeTime = expected.decodeTime2 = 9;
	memcpy(expected.decode3rdSdkType, "None", 4);
	expected.decode3rdSdkTypeLen = 4;
	memcpy(expected.codeSize, "300,298", 7);
	EXPECT_EQ(location.size(), 102u);
	EXPECT_EQ(memcmp(&out, &expected, sizeof(out)), 0);
}

// A default-constructed input stands for a frame without a region: class 4, noCode and notDecoded
// set, all sizes zero.
TEST(LocationReport, NoRegion)
{
	CodePointLocationInfo info;
	PointLocationInfo out = Filled(0);
	ASSERT_EQ(processPointData2String(info, &out), 0);
	const std::string text = Field(out.qrCodeDetectResult, out.qrCodeDetectResultLen);
	EXPECT_EQ(text.size(), 90u);
	EXPECT_EQ(text, "score:0,coordinatex:0,coordinatey:0,width:0,height:0,superwidth:0,superheight:0,category:4");
	EXPECT_EQ(out.noCode, 1u);
	// The sixth byte is still the zero from Filled, which proves that no class count follows
	// "all:0".
	EXPECT_EQ(Field(out.qrCodeDetectQrCodeNum, 6), std::string("all:0\0", 6));
	EXPECT_EQ(Field(out.codeType, out.codeTypeLen), "noncode");
	EXPECT_EQ(out.notDecoded, 1u);
	EXPECT_EQ(out.decodeSuccess, 0);
	EXPECT_EQ(Field(out.codeSize, 4), std::string("0,0\0", 4));
}

TEST(LocationReport, OtherCodeClass)
{
	CodePointLocationInfo info;
	info.noCode = false;
	info.codeType = 3;
	PointLocationInfo out = Filled(0);
	ASSERT_EQ(processPointData2String(info, &out), 0);
	EXPECT_EQ(Field(out.qrCodeDetectQrCodeNum, 18), std::string("all:1;othercode:1\0", 18));
	EXPECT_EQ(Field(out.codeType, out.codeTypeLen), "othercode");
	EXPECT_EQ(out.codeTypeLen, 9u);
}

// Each index is the first byte after a text, such as 90 after the 90-character location or 7 after
// "noncode"; readers must rely on the lengths or on a record zeroed beforehand.
TEST(LocationReport, TextsDoNotWriteATerminator)
{
	CodePointLocationInfo info;
	PointLocationInfo out = Filled(0xAB);
	ASSERT_EQ(processPointData2String(info, &out), 0);
	EXPECT_EQ(static_cast<unsigned char>(out.qrCodeDetectResult[90]), 0xAB);
	EXPECT_EQ(static_cast<unsigned char>(out.qrCodeDetectQrCodeNum[5]), 0xAB);
	EXPECT_EQ(static_cast<unsigned char>(out.codeType[7]), 0xAB);
	EXPECT_EQ(static_cast<unsigned char>(out.codeSize[3]), 0xAB);
	EXPECT_EQ(out.unused0[0], 0xAB);
	EXPECT_EQ(out.unused1[0], 0xAB);
	EXPECT_EQ(out.padding[0], 0xAB);
}

TEST(LocationReport, OverlongLocationTextFailsAndLeavesLaterFields)
{
	CodePointLocationInfo info;
	info.coordinateX = info.coordinateY = info.width = info.height = INT_MIN;
	info.superWidth = info.superHeight = INT_MIN;
	// The class is needed to overflow: INT_MIN prints 11 characters instead of one, so the six
	// fields above give 90 + 60 = 150, which still fits in 152, and this one makes 160.
	info.codeType = INT_MIN;
	ASSERT_GT(kx::LocationText(info).size(), 152u);

	kxtest::LogCapture log;
	PointLocationInfo out = Filled(0xAB);
	EXPECT_EQ(processPointData2String(info, &out), -1);
	EXPECT_TRUE(log.contains(6, "fail to memcpy_s qrCodeDetectResult"));
	// The failed copy clears the whole destination, so no truncated text is left behind.
	for (char c : out.qrCodeDetectResult)
		ASSERT_EQ(c, 0);
	PointLocationInfo untouched = Filled(0xAB);
	// The conversion stops at the first failure, so everything from byte 152 on keeps its pattern.
	EXPECT_EQ(memcmp(reinterpret_cast<const char*>(&out) + 152, reinterpret_cast<const char*>(&untouched) + 152,
	                 sizeof(out) - 152),
	          0);
}

// The enlarged size, 192, goes into the location text, while codeSize takes codeWidth and
// codeHeight, 80 by 78.
TEST(LocationReport, SizeTextUsesTheCropSize)
{
	CodePointLocationInfo info;
	info.noCode = false;
	info.superWidth = info.superHeight = 192;
	info.codeWidth = 80;
	info.codeHeight = 78;
	info.superResolution = 1;
	info.cloudPictureWidth = 80;
	info.cloudPictureHeight = 78;
	info.hasWarp = 1;
	PointLocationInfo out = Filled(0);
	ASSERT_EQ(processPointData2String(info, &out), 0);
	EXPECT_NE(Field(out.qrCodeDetectResult, out.qrCodeDetectResultLen).find("superwidth:192,superheight:192,"),
	          std::string::npos);
	EXPECT_EQ(Field(out.codeSize, 5), "80,78");
	EXPECT_EQ(out.superResolution, 1u);
	EXPECT_EQ(out.cloudPictureWidth, 80);
	EXPECT_EQ(out.cloudPictureHeight, 78);
	EXPECT_EQ(out.hasWarp, 1u);
}

// Widening a 32-bit -3 without its sign would give 4294967293.
TEST(LocationReport, NegativeDecodeTimeIsSignExtended)
{
	CodePointLocationInfo info;
	info.decodeTime = info.decodeTime2 = -3;
	PointLocationInfo out = Filled(0);
	ASSERT_EQ(processPointData2String(info, &out), 0);
	EXPECT_EQ(out.decodeTime, -3);
	EXPECT_EQ(out.decodeTime2, -3);
}

TEST(LocationReport, NullRecordIsRejected)
{
	CodePointLocationInfo info;
	EXPECT_EQ(processPointData2String(info, nullptr), -1);
}
