// SPDX-License-Identifier: Apache-2.0
// ProcessExtended: the same as Process without options; each retry and option read what only it
// reads; long texts into the caller's buffer; the argument checks.
#include "support/EngineFixture.h"

#include "decode/RegionDecode.h"
#include "engine/extended/ExtendedDecode.h"
#include "engine/extended/ScanHints.h"
#include "support/Pdf417Drawing.h"
#include "support/QrCodes.h"
#include "support/Symbols.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace kxtest;

namespace {

const cv::Size k720p(1280, 720);

// A frame together with the scripted detector output that puts a box on it, so the two cannot
// drift apart.
struct Scene
{
	cv::Mat frame;
	std::vector<std::vector<uint8_t>> heads;
};

// Places the code in the middle of the frame and gives the detector a box of exactly the code's
// size at the same spot. A 300x300 code lands at x = (1280 - 300) / 2 = 490 and y = (720 - 300) /
// 2 = 210.
Scene Centred(const cv::Mat& code)
{
	Scene s;
	const int x = (k720p.width - code.cols) / 2, y = (k720p.height - code.rows) / 2;
	s.frame = FrameWith(code, k720p, x, y);
	s.heads = DetectorBytes(cv::Rect(x, y, code.cols, code.rows), k720p);
	return s;
}

// Zeroes the whole record before setting fields, so options a test does not name are off. The size
// must be set, since a record smaller than the first version is refused.
KXScanOptions Options(uint32_t flags, char* text = nullptr, int32_t capacity = 0)
{
	KXScanOptions o{};
	o.size = sizeof o;
	o.flags = flags;
	o.text = text;
	o.textCapacity = capacity;
	return o;
}

using Extended = Engine;

} // namespace

// Without options, or with every flag clear, both records are those of Process to the byte.
TEST_F(Extended, WithoutOptionsIsProcess)
{
	ASSERT_EQ(initResult, 0);
	const struct
	{
		const char* name;
		Scene scene;
		int cls;
		bool reads;
	} cases[] = {
		{"qr", Centred(RenderQr("the same as Process", 240)), 0, true},
		{"small qr, super-resolved", Centred(RenderQr("small", 90)), 0, true},
		{"long text", Centred(RenderQr(std::string(1100, 'K'), 560)), 0, true},
		{"other class", Centred(RenderQr("other", 240)), 3, false},
		{"no code in the region",
	     {cv::Mat(k720p, CV_8UC1, cv::Scalar(190)), DetectorBytes({490, 210, 300, 300}, k720p)},
	     0,
	     false},
		{"nothing detected", {cv::Mat(k720p, CV_8UC1, cv::Scalar(90)), NoDetection()}, 0, false},
	};
	for (const auto& c : cases) {
		ScriptDetection(c.scene.heads);
		ScriptCodeClass(c.cls);
		CodeInfoResult plain{}, none{}, cleared{};
		PointLocationInfo plainAt{}, noneAt{}, clearedAt{};
		const int32_t ret = Scan(c.scene.frame, plain, &plainAt);
		EXPECT_EQ(ScanExtended(c.scene.frame, none, &noneAt, nullptr, nullptr), ret) << c.name;
		const KXScanOptions off = Options(0);
		KXScanReport report = Report();
		EXPECT_EQ(ScanExtended(c.scene.frame, cleared, &clearedAt, &off, &report), ret) << c.name;
		EXPECT_EQ(memcmp(&plain, &none, sizeof plain), 0) << c.name;
		EXPECT_EQ(memcmp(&plain, &cleared, sizeof plain), 0) << c.name;
		const PointLocationInfo a = Untimed(plainAt), b = Untimed(noneAt), d = Untimed(clearedAt);
		EXPECT_EQ(memcmp(&a, &b, sizeof a), 0) << c.name;
		EXPECT_EQ(memcmp(&a, &d, sizeof a), 0) << c.name;
		EXPECT_EQ(report.step, c.reads ? KX_STEP_PIPELINE : KX_STEP_NONE) << c.name;
	}
}

// A text of any length reaches a buffer that holds it; one that does not fit is not written and
// its length is reported; deCodeResult stays as Process leaves it.
TEST_F(Extended, LongTextsGoToTheCallersBuffer)
{
	const std::string text(1500, 'L');
	const Scene s = Centred(RenderQr(text, 600));
	ScriptDetection(s.heads);
	const struct
	{
		const char* name;
		// The value -1 exists only in this table; the options get a null buffer with capacity 0
		// instead, because a negative capacity is refused.
		int32_t capacity; // -1: no buffer
		bool written;
	} cases[] = {{"fits", 4000, true}, {"exactly", 1500, true}, {"one short", 1499, false}, {"no buffer", -1, false}};
	for (const auto& c : cases) {
		// The buffer is 4000 characters long whatever capacity is declared, so a write past the
		// declared capacity lands on a '#' and is caught rather than corrupting memory.
		std::string buffer(4000, '#');
		const KXScanOptions options =
			Options(KX_SCAN_FAST_QR, c.capacity < 0 ? nullptr : &buffer[0], c.capacity < 0 ? 0 : c.capacity);
		KXScanReport report = Report();
		CodeInfoResult result{};
		ASSERT_EQ(ScanExtended(s.frame, result, nullptr, &options, &report), 0) << c.name;
		// The full length is reported even when nothing was written, so a caller can tell how
		// large a buffer the text needs.
		EXPECT_EQ(report.textLength, 1500) << c.name;
		EXPECT_EQ(report.textWritten, c.written ? 1 : 0) << c.name;
		EXPECT_EQ(report.step, KX_STEP_PIPELINE) << c.name;
		EXPECT_STREQ(report.format, "QRCode") << c.name;
		// With capacity 1499 the first 1500 characters must all still be '#': a text is written
		// whole or not at all, never cut. With capacity 1500 it fits exactly, with no room needed
		// for a terminator.
		EXPECT_EQ(buffer.substr(0, 1500), c.written ? text : std::string(1500, '#')) << c.name;
		EXPECT_EQ(buffer.substr(1500), std::string(2500, '#')) << c.name; // nothing past the text
		EXPECT_EQ(result.deCodeResultLen, 0) << c.name;
		EXPECT_EQ(result.deCodeResult[0], 0) << c.name;
	}
}

// Other symbologies are read in regions classified othercode only when asked for.
TEST_F(Extended, OtherCodesAreReadWhenAsked)
{
	const std::string text = "DataMatrix in a frame";
	const Scene s = Centred(RenderSymbol(ZXing::BarcodeFormat::DataMatrix, text, 10));
	ScriptDetection(s.heads);
	ScriptCodeClass(3);
	// The same scene and class run twice, first with the other flags and then with the other-codes
	// flag alone, so only that flag can explain the difference.
	for (const uint32_t flags : {uint32_t(KX_SCAN_FAST_QR | KX_SCAN_RECOVER), uint32_t(KX_SCAN_OTHER_CODES)}) {
		const bool asked = (flags & KX_SCAN_OTHER_CODES) != 0;
		const KXScanOptions options = Options(flags);
		KXScanReport report = Report();
		CodeInfoResult result{};
		PointLocationInfo location{};
		// The call succeeds in both rounds: a region that was detected but not read is no error,
		// and shows as an empty text with notDecoded at 1.
		ASSERT_EQ(ScanExtended(s.frame, result, &location, &options, &report), 0);
		EXPECT_EQ(result.codeType, 3);
		EXPECT_EQ(std::string(result.deCodeResult, size_t(result.deCodeResultLen)), asked ? text : "");
		EXPECT_EQ(report.step, asked ? KX_STEP_OTHER_CODE : KX_STEP_NONE);
		EXPECT_STREQ(report.format, asked ? "DataMatrix" : "");
		EXPECT_EQ(location.decodeSuccess, asked ? 1 : 0);
		EXPECT_EQ(location.notDecoded, asked ? 0u : 1u);
	}
}

// A PDF417 symbol whose row indicators claim more error correction than it has codewords for
// gives no text, read as another symbology or, classified qrcode, by Process with every format.
TEST_F(Extended, UnsoundPdf417GivesNoText)
{
	Pdf417Drawing d;
	d.rows = 15;
	d.columns = 3;
	d.ecLevel = 6;
	d.codewords = UnsoundPdf417Codewords(15, 3);
	d.module = 6;
	d.rowHeight = 24;
	d.firstRowHeight = 1;
	const Scene s = Centred(DrawPdf417(d));
	ScriptDetection(s.heads);
	for (const int cls : {kx::kCodeTypeOther, kx::kCodeTypeQr}) {
		ScriptCodeClass(cls);
		log.clear();
		const KXScanOptions options = Options(KX_SCAN_ALL);
		KXScanReport report = Report();
		CodeInfoResult result{};
		EXPECT_EQ(ScanExtended(s.frame, result, nullptr, &options, &report), 0) << cls;
		EXPECT_EQ(result.deCodeResultLen, 0) << std::string(result.deCodeResult, size_t(result.deCodeResultLen));
		EXPECT_EQ(report.step, KX_STEP_NONE) << cls;
		EXPECT_TRUE(log.containsSubstring("vrk zxing-cpp was handed a PDF417 symbol")) << cls;
		if (cls == kx::kCodeTypeQr) {
			CodeInfoResult fixed{};
			EXPECT_EQ(Scan(s.frame, fixed), 0);
			EXPECT_EQ(fixed.deCodeResultLen, 0) << std::string(fixed.deCodeResult, size_t(fixed.deCodeResultLen));
		}
	}
}

// Fast QR reads QR codes only: a linear code in a region classified qrcode, which Process reads
// with every symbology, gives no text.
TEST_F(Extended, FastQrReadsQrCodesOnly)
{
	const Scene s = Centred(RenderSymbol(ZXing::BarcodeFormat::EAN13, "9780201379624", 4, 20));
	ScriptDetection(s.heads);
	// Process must read this code first; otherwise the empty result below could come from an
	// unreadable picture instead of from the flag.
	CodeInfoResult plain{};
	ASSERT_EQ(Scan(s.frame, plain), 0);
	ASSERT_EQ(std::string(plain.deCodeResult, size_t(plain.deCodeResultLen)), "9780201379624");

	const KXScanOptions options = Options(KX_SCAN_FAST_QR);
	KXScanReport report = Report();
	CodeInfoResult fast{};
	ASSERT_EQ(ScanExtended(s.frame, fast, nullptr, &options, &report), 0);
	EXPECT_EQ(fast.deCodeResultLen, 0);
	EXPECT_EQ(report.step, KX_STEP_NONE);
	EXPECT_EQ(report.textLength, 0);
}

// Refused arguments return -1 and leave every record as it was, but for the report's step, which
// says nothing was read.
TEST_F(Extended, BadArgumentsAreRefusedAndTouchNothingButTheStep)
{
	const Scene s = Centred(RenderQr("refused", 240));
	ScriptDetection(s.heads);
	KXScanOptions good = Options(KX_SCAN_ALL);
	KXScanOptions small = good;
	small.size = KX_SCAN_OPTIONS_V1_SIZE - 1; // below the first version
	KXScanOptions negative = good;
	negative.textCapacity = -1;
	KXScanOptions shortStride = good;
	shortStride.codeStride = KX_FRAME_CODE_V1_SIZE - 4; // entries would overlap
	KXScanOptions negativeStride = good;
	negativeStride.codeStride = -KX_FRAME_CODE_V1_SIZE;
	KXScanReport smallReport = Report();
	smallReport.size = 8;
	int wrongHandle = 0;
	const struct
	{
		const char* name;
		const uint8_t* frame;
		int32_t width, height, reserved;
		KXScanCodeHandle handle;
		bool result;
		const KXScanOptions* options;
		bool badReport;
	} cases[] = {
		{"no frame", nullptr, 1280, 720, 1, handle, true, &good, false},
		{"zero width", s.frame.data, 0, 720, 1, handle, true, &good, false},
		{"negative height", s.frame.data, 1280, -720, 1, handle, true, &good, false},
		{"reserved zero", s.frame.data, 1280, 720, 0, handle, true, &good, false},
		{"no result record", s.frame.data, 1280, 720, 1, handle, false, &good, false},
		{"foreign handle", s.frame.data, 1280, 720, 1, &wrongHandle, true, &good, false},
		{"options too small", s.frame.data, 1280, 720, 1, handle, true, &small, false},
		{"negative capacity", s.frame.data, 1280, 720, 1, handle, true, &negative, false},
		{"stride shorter than an entry", s.frame.data, 1280, 720, 1, handle, true, &shortStride, false},
		{"negative stride", s.frame.data, 1280, 720, 1, handle, true, &negativeStride, false},
		{"report too small", s.frame.data, 1280, 720, 1, handle, true, &good, true},
	};
	for (const auto& c : cases) {
		CodeInfoResult result;
		memset(&result, 0xAB, sizeof result);
		PointLocationInfo location;
		memset(&location, 0xCD, sizeof location);
		KXScanReport report = c.badReport ? smallReport : Report();
		report.appliedFlags = 0xEE;
		KXScanReport reportAfter = report;
		if (!c.badReport) {
			reportAfter.step = KX_STEP_NONE;
			reportAfter.appliedFlags = 0;
		}
		const CodeInfoResult resultBefore = result;
		const PointLocationInfo locationBefore = location;
		EXPECT_EQ(ProcessExtended(c.handle, c.frame, c.width, c.height, c.reserved, 1, c.result ? &result : nullptr,
		                          &location, c.options, &report),
		          -1)
			<< c.name;
		EXPECT_EQ(memcmp(&result, &resultBefore, sizeof result), 0) << c.name;
		EXPECT_EQ(memcmp(&location, &locationBefore, sizeof location), 0) << c.name;
		EXPECT_EQ(memcmp(&report, &reportAfter, sizeof report), 0) << c.name;
	}
}

// A refusal writes what the report's size holds of its step and its flags, and nothing else; a
// report too short for its first version is refused too.
TEST_F(Extended, RefusalWritesWhatTheReportHolds)
{
	const Scene s = Centred(RenderQr("refused", 240));
	ScriptDetection(s.heads);
	KXScanOptions bad = Options(KX_SCAN_ALL);
	bad.size = 0;
	const KXScanOptions good = Options(KX_SCAN_ALL);
	const struct
	{
		const char* name;
		const KXScanOptions* options;
		uint32_t reportSize;
		bool step, flags;
	} cases[] = {
		{"size only", &bad, 4, false, false},
		{"short of the step", &bad, 15, false, false},
		{"the step, short of the first version", &good, 16, true, false},
		{"first version", &bad, KX_SCAN_REPORT_V1_SIZE, true, false},
		{"third version", &bad, KX_SCAN_REPORT_V3_SIZE, true, false},
		{"short of the flags", &bad, KX_SCAN_REPORT_V5_SIZE - 1, true, false},
		{"fifth version", &bad, KX_SCAN_REPORT_V5_SIZE, true, true},
	};
	for (const auto& c : cases) {
		KXScanReport report;
		memset(&report, 0x5A, sizeof report);
		report.size = c.reportSize;
		KXScanReport expected = report;
		if (c.step)
			expected.step = KX_STEP_NONE;
		if (c.flags)
			expected.appliedFlags = 0;
		CodeInfoResult result{};
		EXPECT_EQ(ScanExtended(s.frame, result, nullptr, c.options, &report), -1) << c.name;
		EXPECT_EQ(memcmp(&report, &expected, sizeof report), 0) << c.name;
	}
}

// Bits this library does not know are ignored, and the report says which were applied; a report
// of an older version gets no such field.
TEST_F(Extended, UnknownFlagsAreIgnoredAndReported)
{
	const Scene s = Centred(RenderQr("flags", 240));
	const uint32_t unknown = (1u << 12) | (1u << 31);
	const struct
	{
		const char* name;
		bool withOptions;
		uint32_t flags, reportSize, applied;
	} cases[] = {
		{"known flags", true, KX_SCAN_ALL | KX_SCAN_HARD_CASES, KX_SCAN_REPORT_V5_SIZE,
	     KX_SCAN_ALL | KX_SCAN_HARD_CASES},
		{"unknown bits", true, KX_SCAN_ALL | unknown, KX_SCAN_REPORT_V5_SIZE, KX_SCAN_ALL},
		{"unknown bits only", true, unknown, KX_SCAN_REPORT_V5_SIZE, 0},
		{"no options", false, 0, KX_SCAN_REPORT_V5_SIZE, 0},
		{"third-version report", true, KX_SCAN_ALL | unknown, KX_SCAN_REPORT_V3_SIZE, 0x5A5A5A5A},
	};
	CodeInfoResult known{};
	KXScanOptions knownOptions = Options(KX_SCAN_ALL);
	ScriptDetection(s.heads);
	ASSERT_EQ(ScanExtended(s.frame, known, nullptr, &knownOptions, nullptr), 0);
	for (const auto& c : cases) {
		const KXScanOptions options = Options(c.flags);
		KXScanReport report;
		memset(&report, 0x5A, sizeof report);
		report.size = c.reportSize;
		CodeInfoResult result{};
		ScriptDetection(s.heads);
		ASSERT_EQ(ScanExtended(s.frame, result, nullptr, c.withOptions ? &options : nullptr, &report), 0) << c.name;
		EXPECT_EQ(report.appliedFlags, c.applied) << c.name;
		EXPECT_EQ(report.step, KX_STEP_PIPELINE) << c.name;
		if ((c.flags & ~unknown) == KX_SCAN_ALL) {
			EXPECT_EQ(memcmp(&result, &known, sizeof result), 0) << c.name << ": the unknown bits change nothing";
		}
	}
}

namespace {

// A QR code with modules of the given size in pixels, blurred and with seeded noise.
cv::Mat Degraded(const std::string& text, double module, double noise)
{
	// Rendered large, at 10 pixels per module, and then scaled down, because the module sizes
	// wanted are fractions: 1.2 pixels per module means a factor of 0.12.
	const cv::Mat sharp = RenderSymbol(ZXing::BarcodeFormat::QRCode, text, 10, 4);
	cv::Mat s = Scaled(sharp, module / 10.0);
	// The fixed seed gives the same noise on every run. The cases depend on that, as each crop is
	// tuned to fail the earlier steps and pass one.
	return noise > 0 ? Noisy(s, noise, 7) : s;
}

// A QR code with modules of the given size under a bright spot that washes its centre out toward
// white (strength 1 at the spot's peak), slightly blurred.
cv::Mat Spotted(const std::string& text, int module, double strength, double sigma)
{
	cv::Mat f;
	// Blending is done in floating point, so values are rounded only once, at the conversion back
	// to 8 bits.
	RenderSymbol(ZXing::BarcodeFormat::QRCode, text, module, 4).convertTo(f, CV_32F);
	for (int y = 0; y < f.rows; ++y)
		for (int x = 0; x < f.cols; ++x) {
			// The spot sits a little left of and above the middle, at 40% of the width and 45% of
			// the height.
			const double dx = x - f.cols * 0.4, dy = y - f.rows * 0.45;
			// A Gaussian falloff capped at 0.92, so some contrast survives at the peak: black
			// becomes about 235 against white at 255. With strength 1.5 and sigma 30 the cap holds
			// to about 30 pixels from the spot's centre; without it the blend would overshoot
			// white there.
			const double a = std::min(0.92, strength * std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)));
			float& v = f.at<float>(y, x);
			v = float(v + (255 - v) * a);
		}
	cv::Mat out;
	f.convertTo(out, CV_8U);
	return Blurred(out, 0.8);
}

// The code of a picture as RenderSymbol draws it (modules of module pixels, a quiet zone of four),
// its top-right finder pattern and separator painted over: the library finds two finder patterns.
cv::Mat WithoutTopRightFinder(const cv::Mat& code, int module)
{
	cv::Mat out = code.clone();
	const int n = code.cols / module - 8;
	out(cv::Rect((4 + n - 8) * module, 4 * module, 8 * module, 8 * module)).setTo(255);
	return out;
}

// A small QR code in a large plain crop, which only the reads of the harder options find.
cv::Mat SmallInLarge(const std::string& text)
{
	cv::Mat crop(1200, 1200, CV_8UC1, cv::Scalar(200));
	const cv::Mat code = RenderSymbol(ZXing::BarcodeFormat::QRCode, text, 2, 1);
	code.copyTo(crop(cv::Rect(400, 400, code.cols, code.rows)));
	return crop;
}

} // namespace

// Each retry reads a crop that the region image and every earlier retry cannot: the step named
// is the first that reads, and the one the crop was made for.
TEST(ExtendedDecode, EachStepReadsWhatOnlyItReads)
{
	const std::string text = "KXScanCode recovery";
	const cv::Mat blank(120, 120, CV_8UC1, cv::Scalar(200));
	const cv::Mat clean = RenderSymbol(ZXing::BarcodeFormat::QRCode, text, 4, 4);
	const cv::Mat matrix = RenderSymbol(ZXing::BarcodeFormat::DataMatrix, text, 4, 4);
	const cv::Mat twoFinders = WithoutTopRightFinder(clean, 4);
	const cv::Mat small = SmallInLarge(text);
	kx::DecodedText plain;
	ASSERT_FALSE(kx::DecodeRegionImage(small, kx::PlainQrHints(), plain)) << "the plain read misses the small code";
	const struct
	{
		const char* name;
		int codeType;
		bool rectified;
		cv::Mat regionImage, crop;
		uint32_t flags;
		int32_t step; // KX_STEP_NONE: no text
		int readType;
		const char* format;
	} cases[] = {
		{"region image", kx::kCodeTypeQr, false, clean, blank, KX_SCAN_ALL, KX_STEP_PIPELINE, 0, "QRCode"},
		{"region image, plain read first, then harder", kx::kCodeTypeQr, false, small, blank, KX_SCAN_FAST_QR,
	     KX_STEP_PIPELINE, 0, "QRCode"},
		{"unrectified", kx::kCodeTypeQr, true, blank, clean, KX_SCAN_RECOVER, KX_STEP_UNRECTIFIED, 0, "QRCode"},
		{"unrectified crop unreadable as it is", kx::kCodeTypeQr, true, blank, Degraded(text, 1.2, 20), KX_SCAN_RECOVER,
	     KX_STEP_ENLARGED_2X, 0, "QRCode"},
		{"2x", kx::kCodeTypeQr, false, blank, Degraded(text, 1.2, 20), KX_SCAN_RECOVER, KX_STEP_ENLARGED_2X, 0,
	     "QRCode"},
		{"3x", kx::kCodeTypeQr, false, blank, Degraded(text, 1.4, 40), KX_SCAN_RECOVER, KX_STEP_ENLARGED_3X, 0,
	     "QRCode"},
		{"3x sharpened", kx::kCodeTypeQr, false, blank, Noisy(Blurred(Degraded(text, 1.7, 0), 0.8), 10, 7),
	     KX_SCAN_RECOVER, KX_STEP_SHARPENED_3X, 0, "QRCode"},
		{"half scale", kx::kCodeTypeQr, false, blank, Degraded(text, 2.0, 80), KX_SCAN_RECOVER, KX_STEP_HALF_SCALE, 0,
	     "QRCode"},
		{"smoothed", kx::kCodeTypeQr, false, blank, Degraded(text, 3.0, 80), KX_SCAN_RECOVER, KX_STEP_SMOOTHED, 0,
	     "QRCode"},
		{"no retries without recovery", kx::kCodeTypeQr, true, blank, clean, KX_SCAN_FAST_QR | KX_SCAN_OTHER_CODES,
	     KX_STEP_NONE, 0, ""},
		{"noncode region", kx::kCodeTypeNone, false, clean, blank, KX_SCAN_RECOVER, KX_STEP_NONCODE, 0, "QRCode"},
		{"noncode left alone without recovery", kx::kCodeTypeNone, false, clean, clean,
	     KX_SCAN_FAST_QR | KX_SCAN_OTHER_CODES, KX_STEP_NONE, 0, ""},
		{"noncode retried", kx::kCodeTypeNone, false, blank, Degraded(text, 1.2, 20), KX_SCAN_RECOVER,
	     KX_STEP_ENLARGED_2X, 0, "QRCode"},
		{"othercode", kx::kCodeTypeOther, false, matrix, blank, KX_SCAN_OTHER_CODES, KX_STEP_OTHER_CODE, 3,
	     "DataMatrix"},
		{"qrcode verdict, another kind", kx::kCodeTypeQr, false, blank, matrix, KX_SCAN_ALL, KX_STEP_OTHER_CODE, 3,
	     "DataMatrix"},
		{"qrcode verdict, QR formats alone", kx::kCodeTypeQr, false, blank, matrix, KX_SCAN_RECOVER | KX_SCAN_FAST_QR,
	     KX_STEP_NONE, 0, ""},
		{"round code", 1, false, clean, clean, KX_SCAN_ALL, KX_STEP_NONE, 1, ""},
		{"contrast", kx::kCodeTypeQr, false, blank, Spotted(text, 3, 1.5, 30), KX_SCAN_RECOVER | KX_SCAN_HARD_CASES,
	     KX_STEP_CONTRAST, 0, "QRCode"},
		// (the sharpened enlargement of the recovery reads this one too)
		{"contrast, twice the size", kx::kCodeTypeQr, false, blank, Spotted(text, 2, 1.5, 30), KX_SCAN_HARD_CASES,
	     KX_STEP_CONTRAST_2X, 0, "QRCode"},
		{"no contrast step without the option", kx::kCodeTypeQr, false, blank, Spotted(text, 3, 1.5, 30), KX_SCAN_ALL,
	     KX_STEP_NONE, 0, ""},
		{"our own grid", kx::kCodeTypeQr, false, twoFinders, blank, KX_SCAN_ALL | KX_SCAN_HARD_CASES, KX_STEP_QR_GRID,
	     0, "QRCode"},
		{"our own grid, othercode verdict", kx::kCodeTypeOther, false, twoFinders, blank,
	     KX_SCAN_ALL | KX_SCAN_HARD_CASES, KX_STEP_QR_GRID, 0, "QRCode"},
		{"no grid of our own without the option", kx::kCodeTypeQr, false, twoFinders, blank, KX_SCAN_ALL, KX_STEP_NONE,
	     0, ""},
		{"no grid of our own for a noncode verdict", kx::kCodeTypeNone, false, twoFinders, blank,
	     KX_SCAN_RECOVER | KX_SCAN_HARD_CASES, KX_STEP_NONE, 0, ""},
	};
	for (const auto& c : cases) {
		ImageResult region;
		region.image = c.regionImage;
		region.codeType = c.codeType;
		region.qrInfo.valid = c.rectified;
		kx::ScanRequest request;
		request.flags = c.flags;
		const kx::RegionHistory history{cv::Mat(), c.crop, kx::Homography::eye(), kx::Homography::eye()};
		const kx::RegionRead scan = kx::ReadRegion(region, history, request);
		const bool read = scan.found();
		EXPECT_EQ(read, c.step != KX_STEP_NONE) << c.name;
		EXPECT_EQ(scan.step, c.step) << c.name;
		EXPECT_EQ(scan.format, c.format) << c.name;
		EXPECT_EQ(scan.text, read ? text : "") << c.name;
		EXPECT_EQ(region.codeType, read ? c.readType : c.codeType) << c.name;
		EXPECT_EQ(scan.fromRegionImage, c.step == KX_STEP_PIPELINE || c.step == KX_STEP_NONCODE
		                                    || (c.step == KX_STEP_OTHER_CODE && c.codeType == kx::kCodeTypeOther))
			<< c.name;
	}
}

// Mirrored codes (a front camera's picture, a code seen through glass from behind) are read as
// the same codes upright are, at every level, and their entries say they were mirrored.
TEST_F(Extended, MirroredCodesReadAsUprightOnesAndSaySo)
{
	for (int version : {2, 5, 11}) {
		for (char level : {'L', 'M', 'Q', 'H'}) {
			const std::string text = TextOfVersion(version, level);
			const cv::Mat modules = QrModules(text, level);
			for (bool mirrored : {false, true}) {
				SCOPED_TRACE("v" + std::to_string(version) + " " + level + (mirrored ? " mirrored" : ""));
				Surface surface;
				surface.cylinderDegrees = 25;
				surface.turnDegrees = 17.0 * version;
				surface.modulePixels = 5;
				const Scene s = Centred(Photograph(mirrored ? Mirrored(modules) : modules, surface).image);
				ScriptDetection(s.heads);
				KXFrameCode codes[2] = {};
				KXScanOptions options = Options(KX_SCAN_ALL | KX_SCAN_EVERY_CODE | KX_SCAN_HARD_CASES);
				options.codes = codes;
				options.codeCapacity = 2;
				KXScanReport report = Report();
				CodeInfoResult result{};
				ASSERT_EQ(ScanExtended(s.frame, result, nullptr, &options, &report), 0);
				EXPECT_EQ(std::string(result.deCodeResult, size_t(result.deCodeResultLen)), text);
				ASSERT_EQ(report.codesWritten, 1);
				EXPECT_EQ((codes[0].flags & KX_CODE_MIRRORED) != 0, mirrored);
			}
		}
	}
}
