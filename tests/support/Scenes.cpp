// SPDX-License-Identifier: Apache-2.0
#include "support/Scenes.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cmath>

namespace kxtest {

namespace {

// Builds gray test images and the quantised bytes that stand for a network's answer to them.
// RenderQr's symbol goes into a frame through FrameWith, while DetectorBytes takes NoDetection's
// zeroed heads and writes a middle-head cell for each box. The kHeads grids all cover one 640 by
// 480 input, as 80 * 8 = 40 * 16 = 20 * 32 = 640.
struct Head
{
	int rows, cols, stride, offset;
	float scale;
};
const Head kHeads[3] = {{60, 80, 8, -180, 0.0786416232585907f},
                        {30, 40, 16, -196, 0.09875011444091797f},
                        {15, 20, 32, -179, 0.08466082811355591f}};

uint8_t Quantize(float v, const Head& h)
{
	// Offsets are negative, so subtracting one raises the byte: log(128) = 4.852 on the middle
	// head gives 49 + 196 = 245.
	long q = std::lround(v / h.scale) - h.offset;
	return static_cast<uint8_t>(q < 0 ? 0 : q > 255 ? 255 : q);
}

} // namespace

cv::Mat RenderQr(const std::string& text, int side)
{
	ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
	writer.setMargin(4);
	ZXing::BitMatrix bits = writer.encode(text, side, side);
	cv::Mat code(bits.height(), bits.width(), CV_8UC1);
	for (int y = 0; y < bits.height(); ++y)
		for (int x = 0; x < bits.width(); ++x)
			code.at<uint8_t>(y, x) = bits.get(x, y) ? 20 : 235;
	return code;
}

cv::Mat FrameWith(const cv::Mat& code, cv::Size frame, int x, int y, uint8_t background)
{
	cv::Mat out(frame, CV_8UC1, cv::Scalar(background));
	// out(...) is a view, so the copy lands in the frame; the rectangle must lie within it.
	code.copyTo(out(cv::Rect(x, y, code.cols, code.rows)));
	return out;
}

std::vector<std::vector<uint8_t>> NoDetection()
{
	std::vector<std::vector<uint8_t>> heads;
	for (const Head& h : kHeads)
		heads.emplace_back(static_cast<size_t>(h.rows * h.cols * 6), 0);
	return heads;
}

std::vector<std::vector<uint8_t>> DetectorBytes(const std::vector<cv::Rect>& frameBoxes, cv::Size frame)
{
	auto heads = NoDetection();
	float ratio = std::min(640.0f / frame.width, 480.0f / frame.height);
	for (const cv::Rect& frameBox : frameBoxes) {
		float x0 = frameBox.x * ratio, y0 = frameBox.y * ratio;
		float x1 = (frameBox.x + frameBox.width) * ratio, y1 = (frameBox.y + frameBox.height) * ratio;
		const Head& h = kHeads[1];
		// A 120-pixel box at (100, 60) of a 320 by 240 frame doubles to 200..440 by 120..360; its
		// centre (320, 240) picks column 20, row 15.
		int c = static_cast<int>((x0 + x1) / 2) / h.stride, r = static_cast<int>((y0 + y1) / 2) / h.stride;
		float cx = h.stride / 2.0f + c * h.stride, cy = h.stride / 2.0f + r * h.stride;
		uint8_t* cell = heads[1].data() + (r * h.cols + c) * 6;
		// Sides are logs of distances from the cell centre, so the box must reach past that centre
		// on each side.
		cell[0] = Quantize(std::log(cx - x0), h);
		cell[1] = Quantize(std::log(cy - y0), h);
		cell[2] = Quantize(std::log(x1 - cx), h);
		cell[3] = Quantize(std::log(y1 - cy), h);
		cell[4] = 255; // a confident logit
	}
	return heads;
}

std::vector<std::vector<uint8_t>> NearDetection(float logit)
{
	auto heads = NoDetection();
	const Head& h = kHeads[2];
	heads[2][size_t((h.rows / 2 * h.cols + h.cols / 2) * 6 + 4)] = Quantize(logit, h);
	return heads;
}

std::vector<std::vector<uint8_t>> DetectorBytes(cv::Rect frameBox, cv::Size frame)
{
	return DetectorBytes(std::vector<cv::Rect>{frameBox}, frame);
}

std::vector<uint8_t> ClassBytes(int cls)
{
	std::vector<uint8_t> bytes(6, 100);
	bytes[static_cast<size_t>(cls)] = 250;
	return bytes;
}

} // namespace kxtest
