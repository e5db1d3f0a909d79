// SPDX-License-Identifier: Apache-2.0
#include "support/EngineFixture.h"

#include "detection/CodeDetectPostprocesCalculator.h"
#include "foundation/Base64.h"
#include "KXScanCodeDiag.h"
#include "engine/LocationReport.h"
#include "engine/QRCodeManager.h"
#include "inference/TensorConvert.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <thread>

using namespace kxtest;

namespace {

// What detection makes of scripted detector bytes, computed with the stages themselves.
struct Detected
{
	std::vector<cv::Rect> boxes;
	std::vector<ImageResult> regions;
	ZoomInfoResult zoom;
};

// Gives the tests their expected boxes, regions and zoom by running the post-processing on the
// same bytes the adapter is scripted with, so no crop geometry is written down by hand.
Detected Detect(const cv::Mat& frame, const std::vector<std::vector<uint8_t>>& heads)
{
	float* out = new float[37800];
	// The three heads go back to back into one array, 28800 + 7200 + 1800 = 37800 floats, or 4800,
	// 1200 and 300 cells of six values. Each head has its own offset and scale, so they can't be
	// converted in one call.
	Uint8ToFP32(28800, heads[0].data(), out, -180, 0.0786416232585907f);
	Uint8ToFP32(7200, heads[1].data(), out + 28800, -196, 0.09875011444091797f);
	Uint8ToFP32(1800, heads[2].data(), out + 36000, -179, 0.08466082811355591f);
	Detected d;
	std::vector<cv::Rect> zoomBoxes;
	std::vector<cv::Mat> crops;
	cv::Mat copy = frame.clone();
	CodeDetectPostprocesCalculator post;
	post.PostProcess(copy, copy.cols, copy.rows, out, d.boxes, zoomBoxes, crops, d.regions, true);
	bool flag = false;
	// The zoom is worked out from zoomBoxes, the separate list PostProcess fills, not from
	// d.boxes.
	post.zoomCalculate(copy.cols, copy.rows, zoomBoxes, QRRatioInfo{}, d.zoom, flag);
	return d;
}

// Sets each byte of a plain struct, padding too, so that whole records can be compared with memcmp
// and fields nobody wrote can be told by their pattern. T must be a type that memset may fill.
template <typename T>
T Filled(unsigned char pattern)
{
	T t;
	memset(&t, pattern, sizeof(t));
	return t;
}

const cv::Size k720p(1280, 720);

// A frame and the detector output that goes with it. The adapter plays back scripted bytes instead
// of looking at the pixels, so heads must name the place where the code really is.
struct Scene
{
	cv::Mat frame;
	std::vector<std::vector<uint8_t>> heads;
};

Scene Centred(const std::string& text, int side)
{
	Scene s;
	cv::Mat code = RenderQr(text, side);
	// The rendered size is used rather than side, so the box fits the symbol as drawn. A symbol of
	// 200 pixels lands at (540, 260).
	int x = (k720p.width - code.cols) / 2, y = (k720p.height - code.rows) / 2;
	s.frame = FrameWith(code, k720p, x, y);
	s.heads = DetectorBytes(cv::Rect(x, y, code.cols, code.rows), k720p);
	return s;
}

} // namespace

TEST_F(Engine, DecodesACentredQrCode)
{
	ASSERT_EQ(initResult, 0);
	const std::string text = "https://example.com/kx?frame=720p";
	Scene s = Centred(text, 200);
	ScriptDetection(s.heads);
	Detected d = Detect(s.frame, s.heads);
	ASSERT_EQ(d.regions.size(), 1u);
	const ImageResult& region = d.regions[0];

	auto result = Filled<CodeInfoResult>(0);
	auto location = Filled<PointLocationInfo>(0);
	ASSERT_EQ(Scan(s.frame, result, &location), 0);
	EXPECT_EQ(result.codeFound, 1);
	EXPECT_EQ(result.codeType, 0);
	EXPECT_EQ(std::string(result.deCodeResult, static_cast<size_t>(result.deCodeResultLen)), text);
	// The result carries the reciprocal of the recommended zoom. Exact equality holds because both
	// sides start from the same detector bytes.
	EXPECT_EQ(result.zoomRatio, 1.0f / d.zoom.bestZoom);
	// A bestZoom of 1 means no recommendation, and would let the line above pass without showing
	// the reciprocal.
	EXPECT_LT(d.zoom.bestZoom, 1.0f);
	EXPECT_EQ(result.superResolution, 0);
	EXPECT_EQ(result.hasWarp, 0);

	// The location report is rebuilt from the expected region and compared as a whole with the one
	// the scan wrote.
	CodePointLocationInfo info;
	info.coordinateX = region.cropX;
	info.coordinateY = region.cropY;
	info.width = info.codeWidth = region.cropWidth;
	info.height = info.codeHeight = region.cropHeight;
	// Without super-resolution the decoded picture is the crop itself, so both sizes agree.
	info.superWidth = region.cropWidth;
	info.superHeight = region.cropHeight;
	info.codeType = 0;
	info.noCode = false;
	info.notDecoded = false;
	info.decodeSuccess = info.decodeSuccess2 = 1;
	// Times differ from run to run, so they are taken from the report under test; the checks at
	// the end cover them.
	info.detectTime = location.detectTime;
	info.decodeTime = info.decodeTime2 = static_cast<int32_t>(location.decodeTime);
	// Zeroed like location above, so that bytes the report doesn't write are equal in both.
	auto expected = Filled<PointLocationInfo>(0);
	ASSERT_EQ(processPointData2String(info, &expected), 0);
	EXPECT_EQ(memcmp(&location, &expected, sizeof(location)), 0)
		<< std::string(location.qrCodeDetectResult, location.qrCodeDetectResultLen);
	EXPECT_GE(location.detectTime, 0);
	EXPECT_GE(location.decodeTime, 0);
	EXPECT_EQ(location.decodeTime, location.decodeTime2);
}

// The records' own signature: what the scan filled comes back through the caller's arguments.
TEST_F(Engine, RunQRCodeHandsBackWhatTheScanFilled)
{
	ASSERT_EQ(initResult, 0);
	const std::string text = "RunQRCode hands it back";
	Scene s = Centred(text, 200);
	ScriptDetection(s.heads);
	Detected d = Detect(s.frame, s.heads);
	ASSERT_EQ(d.regions.size(), 1u);

	cv::Mat image = s.frame.clone();
	std::vector<cv::Rect> boxes;
	ZoomInfoResult zoom;
	WarpInfo warp{true, false};
	std::vector<QRInformation> infos;
	auto result = Filled<CodeInfoResult>(0);
	CodePointLocationInfo location;
	// Calls the global manager directly instead of through the handle, so the fixture's
	// initialisation has to have succeeded first.
	ASSERT_EQ(
		g_codeManager.RunQRCode(image, boxes, QRRatioInfo{0.1f, 0.35f, 0.15f}, zoom, warp, infos, &result, location),
		0);
	EXPECT_EQ(std::string(result.deCodeResult, static_cast<size_t>(result.deCodeResultLen)), text);
	EXPECT_EQ(boxes, d.boxes);
	// Detect passes a default QRRatioInfo, so this needs the ratios given above to lead to the
	// same zoom.
	EXPECT_EQ(zoom.bestZoom, d.zoom.bestZoom);
	EXPECT_TRUE(warp.enabled);
	EXPECT_EQ(location.coordinateX, d.regions[0].cropX);
	EXPECT_EQ(location.coordinateY, d.regions[0].cropY);
	EXPECT_EQ(location.width, d.regions[0].cropWidth);
	EXPECT_FALSE(location.noCode);
	EXPECT_EQ(location.decodeSuccess, 1);
}

TEST_F(Engine, NoDetectionLeavesTheResultAndReportsStartValues)
{
	ScriptDetection(NoDetection());
	cv::Mat frame(k720p, CV_8UC1, cv::Scalar(128));
	auto result = Filled<CodeInfoResult>(0xAB);
	auto location = Filled<PointLocationInfo>(0);
	EXPECT_EQ(Scan(frame, result, &location), -1);
	EXPECT_EQ(result.codeFound, 0);
	auto untouched = Filled<CodeInfoResult>(0xAB);
	// codeFound is the first byte and the only one the scan may change; the comparison starts just
	// after it.
	EXPECT_EQ(memcmp(reinterpret_cast<char*>(&result) + 1, reinterpret_cast<char*>(&untouched) + 1, sizeof(result) - 1),
	          0);
	EXPECT_TRUE(log.contains(6, "QRCodeDetect not detect code"));
	EXPECT_TRUE(log.contains(4, "no object detect"));

	// With nothing detected, the report equals that of a freshly constructed record, the detection
	// time aside.
	CodePointLocationInfo start;
	start.detectTime = location.detectTime;
	auto expected = Filled<PointLocationInfo>(0);
	processPointData2String(start, &expected);
	EXPECT_EQ(memcmp(&location, &expected, sizeof(location)), 0);
	EXPECT_EQ(location.noCode, 1u);
	EXPECT_EQ(location.notDecoded, 1u);
}

TEST_F(Engine, OtherCodeClassIsNotDecoded)
{
	Scene s = Centred("not for decoding", 300);
	ScriptDetection(s.heads);
	ScriptCodeClass(3);
	auto result = Filled<CodeInfoResult>(0xAB);
	auto location = Filled<PointLocationInfo>(0);
	// A code that is found but not of the QR class still counts as success: the type is reported,
	// and the text and its length keep the caller's bytes.
	EXPECT_EQ(Scan(s.frame, result, &location), 0);
	EXPECT_EQ(result.codeFound, 1);
	EXPECT_EQ(result.codeType, 3);
	EXPECT_EQ(static_cast<unsigned char>(result.deCodeResult[0]), 0xAB);
	EXPECT_EQ(result.deCodeResultLen, static_cast<int32_t>(0xABABABAB));
	EXPECT_EQ(std::string(location.qrCodeDetectQrCodeNum, 17), "all:1;othercode:1");
	EXPECT_EQ(std::string(location.codeType, location.codeTypeLen), "othercode");
	// The decoder's log line is absent, so decoding was skipped rather than tried without success.
	EXPECT_FALSE(log.containsSubstring("deCodeResult size()"));
}

TEST_F(Engine, SmallRegionIsSuperResolved)
{
	const std::string text = "small";
	// At 90 pixels the region is small enough to be enlarged to 192 x 192 before decoding; the 200
	// pixel code of the first test is not.
	Scene s = Centred(text, 90);
	ScriptDetection(s.heads);
	auto result = Filled<CodeInfoResult>(0);
	auto location = Filled<PointLocationInfo>(0);
	ASSERT_EQ(Scan(s.frame, result, &location), 0);
	EXPECT_EQ(result.superResolution, 1);
	EXPECT_EQ(location.superResolution, 1u);
	std::string report(location.qrCodeDetectResult, location.qrCodeDetectResultLen);
	EXPECT_NE(report.find("superwidth:192,superheight:192,"), std::string::npos) << report;
	EXPECT_EQ(adapter::CallCount("NNModelRun"), 3); // detection, classification, super-resolution
	EXPECT_EQ(std::string(result.deCodeResult, static_cast<size_t>(result.deCodeResultLen)), text);
}

TEST_F(Engine, RegionWithoutCodeDecodesToNothing)
{
	cv::Mat frame(k720p, CV_8UC1, cv::Scalar(160));
	// The detector is scripted to claim a box of 300 x 300 in the middle of a plain grey frame, so
	// detection succeeds and decoding finds nothing.
	ScriptDetection(DetectorBytes(cv::Rect(490, 210, 300, 300), k720p));
	auto result = Filled<CodeInfoResult>(0xAB);
	auto location = Filled<PointLocationInfo>(0);
	EXPECT_EQ(Scan(frame, result, &location), 0);
	EXPECT_TRUE(log.contains(4, "deCodeResult size() is 0"));
	EXPECT_EQ(static_cast<unsigned char>(result.deCodeResult[0]), 0xAB);
	EXPECT_EQ(location.notDecoded, 0u); // the caller's stale length counts, as the report rule says
}

TEST_F(Engine, TextLongerThanTheFieldIsNotCopied)
{
	const std::string text(1100, 'K');
	Scene s = Centred(text, 560);
	ScriptDetection(s.heads);
	auto result = Filled<CodeInfoResult>(0);
	ASSERT_EQ(Scan(s.frame, result), 0);
	// The text was decoded in full. It is the copy into the result that is refused, and the text
	// is not cut to fit: length and first byte stay 0.
	EXPECT_TRUE(log.contains(4, "deCodeResult size() is 1100"));
	EXPECT_EQ(result.deCodeResultLen, 0);
	EXPECT_EQ(result.deCodeResult[0], 0);
	EXPECT_TRUE(log.containsSubstring("longer than 1000 bytes"));
}

TEST_F(Engine, CancelFlagSetFromAnotherThread)
{
	Scene s = Centred("cancel me", 300);
	ScriptDetection(s.heads);
	// Joined before the scan starts, so the flag is certainly set when the engine looks at it.
	std::thread([] { g_cancelRun.store(true); }).join();
	auto result = Filled<CodeInfoResult>(0xAB);
	EXPECT_EQ(Scan(s.frame, result), -1);
	EXPECT_EQ(result.codeFound, 0);
	// A cancelled scan returns -1 like a failed one, but is not logged as an error.
	EXPECT_FALSE(log.contains(6, "code detect error"));
	EXPECT_EQ(adapter::CallCount("NNModelRun"), 1); // the network ran; the frame was dropped after it

	// The flag is global, so it has to be cleared before the next scan. The same frame then
	// decodes, which shows that the cancelled run left nothing behind.
	g_cancelRun.store(false);
	EXPECT_EQ(Scan(s.frame, result), 0);
	EXPECT_EQ(std::string(result.deCodeResult, static_cast<size_t>(result.deCodeResultLen)), "cancel me");
}

TEST_F(Engine, CloudPictureOfTheRegion)
{
	Scene s = Centred("cloud", 300);
	ScriptDetection(s.heads);
	Detected d = Detect(s.frame, s.heads);
	ASSERT_EQ(d.regions.size(), 1u);
	const cv::Mat& image = d.regions[0].image;

	// Large enough for any picture with sides up to 330: 330 x 330 = 108900 gray bytes make 145200
	// base64 characters. The zero fill is what the last check relies on.
	std::vector<uint8_t> buffer(149020, 0);
	auto location = Filled<PointLocationInfo>(0);
	location.cloudPictureFlag = 1;
	location.cloudPicture = buffer.data();
	auto result = Filled<CodeInfoResult>(0);
	ASSERT_EQ(Scan(s.frame, result, &location), 0);

	// The longer side becomes 330 and the other follows in proportion, both cut to whole pixels.
	// The same rounding is needed here, or the sizes differ by one.
	float scale = 330.0f / static_cast<float>(std::max(image.cols, image.rows));
	cv::Size size(static_cast<int>(scale * image.cols), static_cast<int>(scale * image.rows));
	cv::Mat expected;
	cv::resize(image, expected, size, 0, 0, cv::INTER_LINEAR);
	EXPECT_EQ(location.cloudPictureWidth, size.width);
	EXPECT_EQ(location.cloudPictureHeight, size.height);
	int64_t length = CBase64::EncodedLength(int64_t(size.width) * size.height);
	int32_t decoded = 0;
	std::string bytes = CBase64().Decode(reinterpret_cast<char*>(buffer.data()), static_cast<int32_t>(length), decoded);
	// The text holds one byte per pixel, row after row without gaps, as the freshly allocated
	// expected picture does.
	ASSERT_EQ(bytes.size(), expected.total());
	EXPECT_EQ(memcmp(bytes.data(), expected.data, bytes.size()), 0);
	EXPECT_EQ(buffer[static_cast<size_t>(length)], 0); // no terminator, nothing past the text
}

TEST_F(Engine, ConcurrentCallersGetTheSequentialResults)
{
	// One frame per thread, each with its own code; the adapter's detector script is shared, so
	// all codes sit in the same place.
	const int kThreads = 4, kRounds = 3;
	std::vector<cv::Mat> frames;
	for (int t = 0; t < kThreads; ++t)
		frames.push_back(Centred("thread " + std::to_string(t), 300).frame);
	ScriptDetection(Centred("x", 300).heads);

	std::vector<std::string> sequential;
	for (const cv::Mat& f : frames) {
		auto r = Filled<CodeInfoResult>(0);
		ASSERT_EQ(Scan(f, r), 0);
		sequential.emplace_back(r.deCodeResult, static_cast<size_t>(r.deCodeResultLen));
	}
	// Sized before the threads start, so each thread appends to its own inner vector and no lock
	// is needed.
	std::vector<std::vector<std::string>> got(kThreads);
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t)
		threads.emplace_back([&, t] {
			for (int i = 0; i < kRounds; ++i) {
				auto r = Filled<CodeInfoResult>(0);
				// The return value is not checked here. A scan that decodes nothing leaves the
				// zeroed result, whose empty string fails the comparison after the join.
				Scan(frames[static_cast<size_t>(t)], r);
				got[static_cast<size_t>(t)].emplace_back(r.deCodeResult, static_cast<size_t>(r.deCodeResultLen));
			}
		});
	for (auto& th : threads)
		th.join();
	for (int t = 0; t < kThreads; ++t) {
		// Checked against the known text too, since a wrong sequential result could otherwise
		// agree with equally wrong threaded ones.
		EXPECT_EQ(sequential[static_cast<size_t>(t)], "thread " + std::to_string(t));
		for (const auto& text : got[static_cast<size_t>(t)])
			EXPECT_EQ(text, sequential[static_cast<size_t>(t)]);
	}
}

TEST_F(Engine, GraphClassifyExportsTheScaledPicture)
{
	cv::Mat picture(480, 640, CV_8UC1);
	// Random pixels make a shifted row or another interpolation show up in the byte comparison.
	cv::randu(picture, 0, 256);
	std::vector<uint8_t> buffer(413950, 0);
	Beta1thInfo info{};
	info.needPicture = 1;
	info.cloudPicture = buffer.data();
	int32_t cls = -7;
	ASSERT_EQ(GraphClassifyProcess(handle, picture.data, 640, 480, 1, 1, &cls, &info), 0);
	EXPECT_EQ(cls, 0);
	// The longer side is scaled to 550: 480 x 550 / 640 = 412.5, cut to 412.
	EXPECT_EQ(info.pictureWidth, 550);
	EXPECT_EQ(info.pictureHeight, 412);
	cv::Mat expected;
	cv::resize(picture, expected, cv::Size(550, 412), 0, 0, cv::INTER_LINEAR);
	int32_t decoded = 0;
	std::string bytes = CBase64().Decode(reinterpret_cast<char*>(buffer.data()),
	                                     static_cast<int32_t>(CBase64::EncodedLength(550 * 412)), decoded);
	ASSERT_EQ(bytes.size(), expected.total());
	EXPECT_EQ(memcmp(bytes.data(), expected.data, bytes.size()), 0);
}

TEST_F(Engine, GraphClassOneLeavesThePictureFields)
{
	ScriptGraphClass(1);
	cv::Mat picture(480, 640, CV_8UC1, cv::Scalar(7));
	std::vector<uint8_t> buffer(16, 0x5A);
	Beta1thInfo info{};
	info.needPicture = 1;
	info.cloudPicture = buffer.data();
	// Values no export would write, like the 0x5A in the buffer: with class 1 the call succeeds
	// but exports nothing, although a picture was asked for.
	info.pictureWidth = info.pictureHeight = -3;
	int32_t cls = -7;
	ASSERT_EQ(GraphClassifyProcess(handle, picture.data, 640, 480, 1, 1, &cls, &info), 0);
	EXPECT_EQ(cls, 1);
	EXPECT_EQ(info.pictureWidth, -3);
	EXPECT_EQ(info.pictureHeight, -3);
	EXPECT_EQ(buffer[0], 0x5A);
}

TEST_F(Engine, GraphClassifierFailureIsReported)
{
	// The name must be spelled just as the engine spells it for the adapter to fail the right
	// network.
	adapter::FailRun("graphClassity");
	cv::Mat picture(100, 100, CV_8UC1, cv::Scalar(7));
	int32_t cls = -7;
	EXPECT_EQ(GraphClassifyProcess(handle, picture.data, 100, 100, 1, 1, &cls, nullptr), -1);
	// On failure the caller's class is left alone, so only the return value tells that it is not
	// an answer.
	EXPECT_EQ(cls, -7);
	EXPECT_TRUE(log.contains(6, "GraphClassityCalculator error"));
}

TEST_F(Engine, RegionHookSeesWhatDecodingSees)
{
	struct Seen
	{
		int calls = 0;
		KXRegionInfo info{};
		uint8_t corner = 0;
	} seen;
	// The lambda captures nothing, as a plain function pointer requires, and reaches seen through
	// the user pointer. The pixel is read during the call, since the copied info holds just a
	// pointer to the pixels.
	KXSetRegionHook(
		[](const KXRegionInfo* r, void* user) {
			auto* s = static_cast<Seen*>(user);
			++s->calls;
			s->info = *r;
			s->corner = r->pixels ? r->pixels[0] : 0;
		},
		&seen);
	Scene s = Centred("hooked", 90);
	ScriptDetection(s.heads);
	auto result = Filled<CodeInfoResult>(0);
	ASSERT_EQ(Scan(s.frame, result), 0);
	// The hook points at a local variable and must be taken off before the test returns. The
	// second scan proves it is gone: calls stays at 1.
	KXSetRegionHook(nullptr, nullptr);
	ASSERT_EQ(Scan(s.frame, result), 0);

	EXPECT_EQ(seen.calls, 1);
	// The hook gets the picture after super-resolution, while the box and crop sizes describe the
	// region before it.
	EXPECT_EQ(seen.info.width, 192);
	EXPECT_EQ(seen.info.height, 192);
	EXPECT_EQ(seen.info.superResolved, 1);
	EXPECT_GT(seen.info.boxWidth, 0);
	EXPECT_GT(seen.info.cropWidth, seen.info.boxWidth);
	EXPECT_EQ(seen.info.codeType, 0);
}

TEST_F(Engine, DetectorInputIsTheFrameScaledIntoTheTopLeftCorner)
{
	struct Case
	{
		int cols, rows, width, height;
	};
	// The scale is the smaller of 640 / cols and 480 / rows. For 1080 x 1920 that is min(0.59,
	// 0.25), giving 270 x 480; a single pixel is enlarged to 480 x 480.
	const Case cases[] = {{640, 480, 640, 480}, {1920, 1080, 640, 360}, {1080, 1920, 270, 480}, {1, 1, 480, 480}};
	ScriptDetection(NoDetection());
	for (const auto& c : cases) {
		// Without this the runs of earlier cases would be counted too.
		adapter::ClearCalls();
		cv::Mat frame(c.rows, c.cols, CV_8UC1, cv::Scalar(200));
		auto result = Filled<CodeInfoResult>(0);
		EXPECT_EQ(Scan(frame, result), -1);
		EXPECT_EQ(g_codeManager.resizedFrame.size(), cv::Size(c.width, c.height)) << c.cols << "x" << c.rows;
		auto runs = adapter::Calls("NNModelRun");
		ASSERT_EQ(runs.size(), 1u);
		const std::vector<uint8_t>& input = runs[0].inputBytes;
		ASSERT_EQ(input.size(), 640u * 480u);
		// Pixel values 0..255 go to the network as they are; the border is black.
		EXPECT_EQ(input[0], 200);
		// The last pixel of the scaled picture; the two checks below look at the first pixel to
		// its right and the first one under it, where such a border exists.
		EXPECT_EQ(input[static_cast<size_t>((c.height - 1) * 640 + c.width - 1)], 200);
		if (c.width < 640) {
			EXPECT_EQ(input[static_cast<size_t>(c.width)], 0);
		}
		if (c.height < 480) {
			EXPECT_EQ(input[static_cast<size_t>(c.height * 640)], 0);
		}
	}
}

TEST_F(Engine, FrameTooThinToScaleIsRejected)
{
	ScriptDetection(NoDetection());
	// Scaled by 640 / 3000, the single row comes to 0.21 and is cut to 0, so the frame is turned
	// down before the network runs.
	cv::Mat frame(1, 3000, CV_8UC1, cv::Scalar(200));
	auto result = Filled<CodeInfoResult>(0xAB);
	EXPECT_EQ(Scan(frame, result), -1);
	EXPECT_TRUE(log.contains(6, "cant resize newWidth is 640, newHeight is 0"));
	EXPECT_EQ(adapter::CallCount("NNModelRun"), 0);
	EXPECT_EQ(result.codeFound, 0);
}
