// SPDX-License-Identifier: Apache-2.0
// ProcessExtended with every code: each code of the frame once, with its corners in frame pixels,
// into the caller's room; region 0's records stay those of the scan without the option.
#include "support/EngineFixture.h"

#include "engine/extended/LargeCodes.h"
#include "support/Symbols.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace kxtest;

namespace {

const cv::Size k720p(1280, 720);

// A code placed on the frame, and its true corners (the symbol without its quiet zone).
struct Placed
{
	std::string text;
	cv::Rect symbol;
};

// QR codes without a quiet zone of their own (the light frame gives it), each at its rectangle.
cv::Mat FrameOf(const std::vector<Placed>& codes)
{
	cv::Mat frame(k720p, CV_8UC1, cv::Scalar(200));
	for (const Placed& p : codes) {
		cv::Mat symbol = RenderSymbol(ZXing::BarcodeFormat::QRCode, p.text, 4, 0);
		cv::resize(symbol, symbol, p.symbol.size(), 0, 0, cv::INTER_NEAREST);
		symbol.copyTo(frame(p.symbol));
	}
	return frame;
}

// The largest distance of an entry's corners from the true ones, with the decoder's starting
// corner wherever it is (a symbol read turned shows its top-left elsewhere).
double CornerError(const KXFrameCode& code, const cv::Point2f truth[4])
{
	double best = 1e9;
	for (int shift = 0; shift < 4; ++shift) {
		double worst = 0;
		for (int i = 0; i < 4; ++i) {
			const cv::Point2f p(code.corners[2 * i], code.corners[2 * i + 1]);
			worst = std::max(worst, double(cv::norm(p - truth[(i + shift) % 4])));
		}
		best = std::min(best, worst);
	}
	return best;
}

void CornersOf(const cv::Rect& r, cv::Point2f out[4])
{
	out[0] = cv::Point2f(float(r.x), float(r.y));
	out[1] = cv::Point2f(float(r.x + r.width), float(r.y));
	out[2] = cv::Point2f(float(r.x + r.width), float(r.y + r.height));
	out[3] = cv::Point2f(float(r.x), float(r.y + r.height));
}

std::string TextOf(const KXFrameCode& code, const std::string& buffer)
{
	return code.textWritten ? buffer.substr(size_t(code.textOffset), size_t(code.textLength)) : std::string();
}

class EveryCode : public Engine
{
protected:
	// Three codes: the central one and two others, each with its box.
	const std::vector<Placed> three = {{"centre code", {560, 280, 168, 168}},
	                                   {"left code", {120, 80, 168, 168}},
	                                   {"right code", {980, 460, 168, 168}}};
	std::vector<cv::Rect> Boxes(const std::vector<Placed>& codes)
	{
		std::vector<cv::Rect> boxes;
		for (const Placed& p : codes)
			boxes.push_back(p.symbol);
		return boxes;
	}
};

} // namespace

// Every code once, region 0 first, each with its text and corners; the records of region 0 are
// those of the scan without the option.
TEST_F(EveryCode, EachCodeOnceWithItsCorners)
{
	ASSERT_EQ(initResult, 0);
	const cv::Mat frame = FrameOf(three);
	ScriptDetection(DetectorBytes(Boxes(three), k720p));

	KXScanOptions plainOptions{};
	plainOptions.size = sizeof plainOptions;
	plainOptions.flags = KX_SCAN_ALL;
	CodeInfoResult plain{};
	PointLocationInfo plainAt{};
	KXScanReport plainReport = Report();
	ASSERT_EQ(ScanExtended(frame, plain, &plainAt, &plainOptions, &plainReport), 0);

	KXFrameCode codes[8];
	memset(codes, 0xEE, sizeof codes);
	std::string text(200, '#');
	const KXScanOptions options = CodeOptions(KX_SCAN_ALL | KX_SCAN_EVERY_CODE, codes, 8, &text[0], 200);
	CodeInfoResult result{};
	PointLocationInfo at{};
	KXScanReport report = Report();
	ASSERT_EQ(ScanExtended(frame, result, &at, &options, &report), 0);

	EXPECT_EQ(memcmp(&plain, &result, sizeof plain), 0);
	const PointLocationInfo a = Untimed(plainAt), b = Untimed(at);
	EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);
	EXPECT_EQ(memcmp(&plainReport, &report, KX_SCAN_REPORT_V1_SIZE), 0);
	EXPECT_EQ(report.regionCount, 3);
	EXPECT_EQ(report.regionsDecoded, 3);
	ASSERT_EQ(report.codeCount, 3);
	ASSERT_EQ(report.codesWritten, 3);
	EXPECT_EQ(report.codeTextLength, int32_t(three[0].text.size() + three[1].text.size() + three[2].text.size()));
	EXPECT_EQ(codes[0].region, 0);
	EXPECT_EQ(TextOf(codes[0], text), "centre code");
	for (int i = 0; i < 3; ++i) {
		EXPECT_STREQ(codes[i].format, "QRCode") << i;
		EXPECT_EQ(codes[i].codeType, 0) << i;
		EXPECT_EQ(codes[i].step, KX_STEP_PIPELINE) << i;
		const std::string t = TextOf(codes[i], text);
		const auto placed = std::find_if(three.begin(), three.end(), [&](const Placed& p) { return p.text == t; });
		ASSERT_NE(placed, three.end()) << t;
		cv::Point2f truth[4];
		CornersOf(placed->symbol, truth);
		EXPECT_LT(CornerError(codes[i], truth), 4.0) << t;
	}
	KXFrameCode untouched;
	memset(&untouched, 0xEE, sizeof untouched);
	EXPECT_EQ(memcmp(&codes[3], &untouched, sizeof untouched), 0) << "nothing beyond the codes";
	EXPECT_EQ(text.substr(size_t(report.codeTextLength)), std::string(200 - size_t(report.codeTextLength), '#'));
}

// What does not fit is counted, not written: entries beyond the capacity, texts beyond the buffer.
TEST_F(EveryCode, WhatDoesNotFitIsCounted)
{
	const cv::Mat frame = FrameOf(three);
	ScriptDetection(DetectorBytes(Boxes(three), k720p));
	const struct
	{
		const char* name;
		int32_t capacity, textCapacity;
		bool textBuffer;
		int written, textsWritten;
	} cases[] = {
		{"two entries", 2, 100, true, 2, 2},
		{"no entries", 0, 100, true, 0, 0},
		{"room for the first text", 3, 11, true, 3, 1},
		{"no text buffer", 3, 0, false, 3, 0},
	};
	for (const auto& c : cases) {
		KXFrameCode codes[3];
		memset(codes, 0xEE, sizeof codes);
		std::string text(100, '#');
		const KXScanOptions options = CodeOptions(KX_SCAN_ALL | KX_SCAN_EVERY_CODE, c.capacity ? codes : nullptr,
		                                          c.capacity, c.textBuffer ? &text[0] : nullptr, c.textCapacity);
		CodeInfoResult result{};
		KXScanReport report = Report();
		ASSERT_EQ(ScanExtended(frame, result, nullptr, &options, &report), 0) << c.name;
		EXPECT_EQ(report.codeCount, 3) << c.name;
		EXPECT_EQ(report.codesWritten, c.written) << c.name;
		EXPECT_EQ(report.codeTextLength, 30) << c.name; // 11 + 9 + 10
		int texts = 0;
		for (int i = 0; i < c.written; ++i) {
			EXPECT_TRUE(codes[i].textLength == 11 || codes[i].textLength == 9 || codes[i].textLength == 10) << c.name;
			texts += codes[i].textWritten;
			if (!codes[i].textWritten) {
				EXPECT_EQ(codes[i].textOffset, -1) << c.name;
			}
		}
		EXPECT_EQ(texts, c.textsWritten) << c.name;
		if (c.written < 3) {
			KXFrameCode untouched;
			memset(&untouched, 0xEE, sizeof untouched);
			EXPECT_EQ(memcmp(&codes[c.written], &untouched, sizeof untouched), 0) << c.name;
		}
		if (c.textBuffer) {
			EXPECT_EQ(text.substr(size_t(c.textCapacity)), std::string(100 - size_t(c.textCapacity), '#')) << c.name;
		}
	}
}

// Entries lie codeStride bytes apart, each the same as at the plain stride as far as the stride
// holds it; the bytes of a longer entry beyond this library's record, and everything past the last
// entry, stay as they were. Older options have no stride field to read: first-version entries.
TEST_F(EveryCode, EntriesLieAtTheCallersStride)
{
	const cv::Mat frame = FrameOf(three);
	ScriptDetection(DetectorBytes(Boxes(three), k720p));
	KXFrameCode plain[3];
	std::string plainText(100, '#');
	const KXScanOptions plainOptions = CodeOptions(KX_SCAN_ALL | KX_SCAN_EVERY_CODE, plain, 3, &plainText[0], 100);
	CodeInfoResult result{};
	ASSERT_EQ(ScanExtended(frame, result, nullptr, &plainOptions, nullptr), 0);
	const struct
	{
		const char* name;
		uint32_t size;
		int32_t stride;
		size_t apart;
	} cases[] = {
		{"no stride", sizeof(KXScanOptions), 0, KX_FRAME_CODE_V2_SIZE},
		{"first-version entries", sizeof(KXScanOptions), KX_FRAME_CODE_V1_SIZE, KX_FRAME_CODE_V1_SIZE},
		{"the record's size", sizeof(KXScanOptions), KX_FRAME_CODE_V2_SIZE, KX_FRAME_CODE_V2_SIZE},
		{"a longer record", sizeof(KXScanOptions), 128, 128},
		{"an odd stride", sizeof(KXScanOptions), KX_FRAME_CODE_V1_SIZE + 5, KX_FRAME_CODE_V1_SIZE + 5},
		{"third-version options", KX_SCAN_OPTIONS_V3_SIZE, 4, KX_FRAME_CODE_V1_SIZE},
	};
	for (const auto& c : cases) {
		std::vector<unsigned char> room(3 * c.apart + 64, 0xEE);
		std::string text(100, '#');
		KXScanOptions options = CodeOptions(KX_SCAN_ALL | KX_SCAN_EVERY_CODE,
		                                    reinterpret_cast<KXFrameCode*>(room.data()), 3, &text[0], 100);
		options.size = c.size;
		options.codeStride = c.stride;
		KXScanReport report = Report();
		ScriptDetection(DetectorBytes(Boxes(three), k720p));
		ASSERT_EQ(ScanExtended(frame, result, nullptr, &options, &report), 0) << c.name;
		ASSERT_EQ(report.codesWritten, 3) << c.name;
		EXPECT_EQ(text, plainText) << c.name;
		const size_t written = std::min(c.apart, sizeof(KXFrameCode));
		for (size_t i = 0; i < 3; ++i) {
			const unsigned char* entry = room.data() + i * c.apart;
			EXPECT_EQ(memcmp(entry, &plain[i], written), 0) << c.name << ", entry " << i;
			const std::vector<unsigned char> rest(entry + written, entry + c.apart);
			EXPECT_EQ(rest, std::vector<unsigned char>(c.apart - written, 0xEE)) << c.name << ", entry " << i;
		}
		EXPECT_EQ(std::vector<unsigned char>(room.end() - 64, room.end()), std::vector<unsigned char>(64, 0xEE))
			<< c.name;
	}
}

// A code read in its region and again in the whole frame is reported once; the whole frame is read
// only while a region is left without a text; a limit of regions decodes no more.
TEST_F(EveryCode, OneCodeOnceAndTheRegionLimit)
{
	const cv::Mat frame = FrameOf(three);
	// The third code has no box; a box on plain background gives no text.
	const cv::Rect blank(900, 60, 150, 150);
	ScriptDetection(DetectorBytes({three[0].symbol, three[1].symbol}, k720p));
	KXFrameCode codes[4];
	std::string text(100, '#');
	KXScanOptions options =
		CodeOptions(KX_SCAN_ALL | KX_SCAN_EVERY_CODE | KX_SCAN_LARGE_CODES, codes, 4, &text[0], 100);
	CodeInfoResult result{};
	KXScanReport report = Report();
	ASSERT_EQ(ScanExtended(frame, result, nullptr, &options, &report), 0);
	EXPECT_EQ(report.regionCount, 2);
	EXPECT_EQ(report.codeCount, 2) << "every region read: no whole-frame read";

	ScriptDetection(DetectorBytes({three[0].symbol, three[1].symbol, blank}, k720p));
	report = Report();
	ASSERT_EQ(ScanExtended(frame, result, nullptr, &options, &report), 0);
	EXPECT_EQ(report.regionCount, 3);
	ASSERT_EQ(report.codeCount, 3);
	EXPECT_EQ(codes[0].region, 0);
	EXPECT_GE(codes[1].region, 1); // the others follow in score order, equal here
	EXPECT_EQ(codes[2].region, -1);
	EXPECT_EQ(codes[2].step, KX_STEP_WHOLE_FRAME);
	EXPECT_EQ(TextOf(codes[2], text), "right code");

	ScriptDetection(DetectorBytes(Boxes(three), k720p));
	options.flags = KX_SCAN_ALL | KX_SCAN_EVERY_CODE;
	options.maxRegions = 2;
	report = Report();
	ASSERT_EQ(ScanExtended(frame, result, nullptr, &options, &report), 0);
	EXPECT_EQ(report.regionCount, 3);
	EXPECT_EQ(report.regionsDecoded, 2);
	EXPECT_EQ(report.codeCount, 2);
}

// Records of the first version see no change: no field beyond their size is read or written.
TEST_F(EveryCode, FirstVersionRecordsSeeNoChange)
{
	const cv::Mat frame = FrameOf(three);
	ScriptDetection(DetectorBytes(Boxes(three), k720p));
	struct
	{
		KXScanOptions options;
	} v1;
	memset(&v1, 0xEE, sizeof v1); // fields beyond the first version hold garbage
	v1.options.size = KX_SCAN_OPTIONS_V1_SIZE;
	v1.options.flags = KX_SCAN_ALL | KX_SCAN_EVERY_CODE;
	v1.options.text = nullptr;
	v1.options.textCapacity = 0;
	KXScanReport report;
	memset(&report, 0xEE, sizeof report);
	report.size = KX_SCAN_REPORT_V1_SIZE;
	CodeInfoResult result{};
	ASSERT_EQ(ScanExtended(frame, result, nullptr, &v1.options, &report), 0);
	EXPECT_EQ(report.step, KX_STEP_PIPELINE);
	EXPECT_STREQ(report.format, "QRCode");
	KXScanReport garbage;
	memset(&garbage, 0xEE, sizeof garbage);
	EXPECT_EQ(memcmp(reinterpret_cast<const char*>(&report) + KX_SCAN_REPORT_V1_SIZE,
	                 reinterpret_cast<const char*>(&garbage) + KX_SCAN_REPORT_V1_SIZE,
	                 sizeof report - KX_SCAN_REPORT_V1_SIZE),
	          0);
	EXPECT_EQ(std::string(result.deCodeResult, size_t(result.deCodeResultLen)), "centre code");
}

// The corners come back to the frame through every image a region is read in: the crop as cut,
// a rectified square, a super-resolved enlargement, a crop cut by the frame's edge.
TEST_F(EveryCode, CornersMapBackToTheFrame)
{
	struct Case
	{
		const char* name;
		cv::Rect symbol;
		cv::Rect box;
	};
	const Case cases[] = {
		{"plain", {520, 260, 200, 200}, {520, 260, 200, 200}},
		{"super-resolved", {600, 320, 60, 60}, {600, 320, 60, 60}},
		{"rectified", {500, 280, 280, 180}, {500, 280, 280, 180}},
		{"near the edge", {1100, 400, 170, 170}, {1100, 400, 170, 170}},
	};
	for (const Case& c : cases) {
		const cv::Mat frame = FrameOf({{c.name, c.symbol}});
		ScriptDetection(DetectorBytes(c.box, k720p));
		KXFrameCode codes[2];
		std::string text(100, '#');
		const KXScanOptions options = CodeOptions(KX_SCAN_ALL | KX_SCAN_EVERY_CODE, codes, 2, &text[0], 100);
		CodeInfoResult result{};
		PointLocationInfo at{};
		KXScanReport report = Report();
		ASSERT_EQ(ScanExtended(frame, result, &at, &options, &report), 0) << c.name;
		ASSERT_EQ(report.codeCount, 1) << c.name;
		EXPECT_EQ(TextOf(codes[0], text), c.name);
		cv::Point2f truth[4];
		CornersOf(c.symbol, truth);
		EXPECT_LT(CornerError(codes[0], truth), 0.03 * std::max(c.symbol.width, c.symbol.height) + 3) << c.name;
		if (std::string(c.name) == "super-resolved") {
			EXPECT_EQ(result.superResolution, 1) << c.name;
		}
		if (std::string(c.name) == "rectified") {
			EXPECT_EQ(result.hasWarp, 1) << c.name;
		}
	}
}

// A code that fills the frame may give the detector nothing to box: with the large-code option the
// whole frame is read as region 0 where the detector shows a code may be there (a cell near its
// threshold, or a candidate whose box ran off the frame); without such a sign, without the option,
// or while frames are cancelled, the frame has no code.
TEST_F(EveryCode, WholeFrameWhenNothingIsDetected)
{
	const cv::Mat frame = FrameOf({{"fills the frame", {280, 20, 680, 680}}});
	const auto near = NearDetection(kx::kWholeFrameScore + 0.2f);
	const auto offFrame = DetectorBytes(cv::Rect(-300, -300, 1880, 1320), k720p);
	const uint32_t large = KX_SCAN_ALL | KX_SCAN_LARGE_CODES;
	const struct
	{
		const char* name;
		std::vector<std::vector<uint8_t>> detection;
		uint32_t flags;
		bool cancelled;
		int32_t ret;
	} cases[] = {
		{"large codes", near, large, false, 0},
		{"every code too", near, large | KX_SCAN_EVERY_CODE, false, 0},
		{"a box off the frame", offFrame, large, false, 0},
		{"no cell near the threshold", NearDetection(kx::kWholeFrameScore - 0.3f), large, false, -1},
		{"nothing at all", NoDetection(), large | KX_SCAN_EVERY_CODE, false, -1},
		{"without the option", near, KX_SCAN_ALL | KX_SCAN_EVERY_CODE, false, -1},
		{"cancelled", near, large, true, -1},
	};
	for (const auto& c : cases) {
		ScriptDetection(c.detection);
		KXFrameCode codes[2];
		std::string text(100, '#');
		const KXScanOptions options = CodeOptions(c.flags, codes, 2, &text[0], 100);
		CodeInfoResult result{};
		PointLocationInfo at{};
		KXScanReport report = Report();
		g_cancelRun.store(c.cancelled);
		EXPECT_EQ(ScanExtended(frame, result, &at, &options, &report), c.ret) << c.name;
		g_cancelRun.store(false);
		EXPECT_EQ(result.codeFound, c.ret == 0 ? 1 : 0) << c.name;
		EXPECT_EQ(std::string(result.deCodeResult, size_t(result.deCodeResultLen)), c.ret == 0 ? "fills the frame" : "")
			<< c.name;
		EXPECT_EQ(report.step, c.ret == 0 ? KX_STEP_WHOLE_FRAME : KX_STEP_NONE) << c.name;
		EXPECT_EQ(report.codeCount, (c.flags & KX_SCAN_EVERY_CODE) && c.ret == 0 ? 1 : 0) << c.name;
		if (c.ret == 0) {
			EXPECT_EQ(at.decodeSuccess, 1) << c.name;
			EXPECT_EQ(result.codeType, 0) << c.name;
		}
	}
}

// Each code's bytes beside its text with the fourth options, in entries of the second version;
// older options see entries of the first version, their bytes only, 88 apart.
TEST_F(EveryCode, BytesBesideTheTextByRecordVersion)
{
	ASSERT_EQ(initResult, 0);
	const std::wstring payload{0xff, 0xfe, 0x00, 0x01, L'b', L'i', L'n', L'a', L'r', L'y'};
	const std::string bytes("\xff\xfe\x00\x01"
	                        "binary",
	                        10);
	const cv::Rect at(540, 240, 240, 240);
	cv::Mat frame(k720p, CV_8UC1, cv::Scalar(200));
	cv::Mat symbol = RenderSymbol(ZXing::BarcodeFormat::QRCode, payload, ZXing::CharacterSet::BINARY, 4, 0);
	cv::resize(symbol, symbol, at.size(), 0, 0, cv::INTER_NEAREST);
	symbol.copyTo(frame(at));
	const struct
	{
		const char* name;
		uint32_t size;
		int32_t bytesCapacity; // -1: no buffer
		int ret;
		bool bytesWritten;
	} cases[] = {
		{"third options", KX_SCAN_OPTIONS_V3_SIZE, 64, 0, false},
		{"fourth options", KX_SCAN_OPTIONS_V4_SIZE, 64, 0, true},
		{"bytes that do not fit", KX_SCAN_OPTIONS_V4_SIZE, 9, 0, false},
		{"no bytes buffer", KX_SCAN_OPTIONS_V4_SIZE, -1, 0, false},
	};
	for (const auto& c : cases) {
		ScriptDetection(DetectorBytes(at, k720p));
		unsigned char entries[2 * KX_FRAME_CODE_V2_SIZE];
		memset(entries, 0xEE, sizeof entries);
		std::string text(64, '#'), room(64, '#');
		KXScanOptions options =
			CodeOptions(KX_SCAN_ALL | KX_SCAN_EVERY_CODE, reinterpret_cast<KXFrameCode*>(entries), 1, &text[0], 64);
		options.size = c.size;
		options.codeBytes = c.bytesCapacity < 0 ? nullptr : reinterpret_cast<uint8_t*>(&room[0]);
		options.codeBytesCapacity = std::max(c.bytesCapacity, 0);
		CodeInfoResult result{};
		KXScanReport report = Report();
		ASSERT_EQ(ScanExtended(frame, result, nullptr, &options, &report), c.ret) << c.name;
		ASSERT_EQ(report.codesWritten, 1) << c.name;
		KXFrameCode code;
		memset(&code, 0xEE, sizeof code);
		const size_t entry = c.size >= KX_SCAN_OPTIONS_V4_SIZE ? KX_FRAME_CODE_V2_SIZE : KX_FRAME_CODE_V1_SIZE;
		memcpy(&code, entries, entry);
		EXPECT_EQ(TextOf(code, text), std::string("\xc3\xbf\xc3\xbe\x00\x01"
		                                          "binary",
		                                          12))
			<< c.name; // its UTF-8 text
		for (size_t i = entry; i < sizeof entries; ++i)
			ASSERT_EQ(entries[i], 0xEE) << c.name << ": byte " << i << " beyond the entry";
		if (entry == KX_FRAME_CODE_V1_SIZE) {
			EXPECT_EQ(code.flags & KX_CODE_ECI, 0u) << c.name;
			EXPECT_EQ(report.codeBytesLength, 0) << c.name;
			EXPECT_EQ(room, std::string(64, '#')) << c.name;
			continue;
		}
		EXPECT_EQ(code.bytesLength, 10) << c.name;
		EXPECT_EQ(code.content, KX_CONTENT_BINARY) << c.name;
		EXPECT_NE(code.flags & KX_CODE_ECI, 0u) << c.name;
		EXPECT_EQ(report.codeBytesLength, 10) << c.name;
		EXPECT_EQ(code.bytesWritten, c.bytesWritten ? 1 : 0) << c.name;
		EXPECT_EQ(code.bytesOffset, c.bytesWritten ? 0 : -1) << c.name;
		EXPECT_EQ(room.substr(0, 10), c.bytesWritten ? bytes : std::string(10, '#')) << c.name;
		EXPECT_EQ(room.substr(10), std::string(54, '#')) << c.name;
	}
}

// A negative room for the bytes is refused before the scan.
TEST_F(EveryCode, NegativeBytesCapacityIsRefused)
{
	ASSERT_EQ(initResult, 0);
	KXFrameCode codes[1];
	char text[8];
	KXScanOptions options = CodeOptions(KX_SCAN_ALL | KX_SCAN_EVERY_CODE, codes, 1, text, 8);
	options.codeBytesCapacity = -1;
	CodeInfoResult result{};
	const cv::Mat frame = FrameOf(three);
	EXPECT_EQ(ScanExtended(frame, result, nullptr, &options, nullptr), -1);
}
