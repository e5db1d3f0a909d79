// SPDX-License-Identifier: Apache-2.0
// Rectification of a 400 x 400 crop holding a keystoned QR label on a dark background.
#include "detection/QrcodeRectify.h"
#include "KXHostPlatform.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

namespace {

cv::Mat TiltedCrop()
{
	// The wide margin leaves white around the code, so the label's edge stands apart from the dark
	// background after the warp.
	ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
	                            .setMargin(24)
	                            .encode("bench rectify 0123456789", 240, 240);
	cv::Mat label(bits.height(), bits.width(), CV_8UC1);
	for (int y = 0; y < bits.height(); ++y)
		for (int x = 0; x < bits.width(); ++x)
			label.at<uchar>(y, x) = bits.get(x, y) ? 0 : 255;
	const float w = float(label.cols), h = float(label.rows);
	const cv::Point2f source[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
	// The corners follow the order of source. The top edge is 180 pixels wide (110 to 290) and the
	// bottom one 320 (40 to 360), which is a perspective change that rotation and scaling alone
	// cannot undo.
	const cv::Point2f quad[4] = {{110, 60}, {290, 60}, {360, 340}, {40, 340}};
	cv::Mat crop;
	cv::warpPerspective(label, crop, cv::getPerspectiveTransform(source, quad), cv::Size(400, 400), cv::INTER_LINEAR,
	                    cv::BORDER_CONSTANT, cv::Scalar(40));
	return crop;
}

void BM_RectifyTiltedQr400(benchmark::State& state)
{
	KXLogSetSink(KX_LOG_SINK_NONE, nullptr);
	cv::Mat crop = TiltedCrop();
	bool warped = false;
	for (auto _ : state) {
		QRInformation info;
		cv::Mat square = rectifyQrcodeImg(crop, info);
		benchmark::DoNotOptimize(square.data);
		warped = info.hasTransform;
	}
	// Taken from the last iteration: 1 says that rectifyQrcodeImg reported a transform, so the
	// time can be read with the path it took.
	state.counters["perspective"] = warped;
}

} // namespace

BENCHMARK(BM_RectifyTiltedQr400)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
