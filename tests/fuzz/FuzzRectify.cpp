// SPDX-License-Identifier: Apache-2.0
// rectifyQrcodeImg and the line functions on arbitrary crops, and the line geometry and the
// perspective warp on arbitrary segments and corners.
//
//   mode      byte: bit 0 three channels
//   width, height  1 + byte % 128 each
//   lines     a count (byte % 12), four int16 coordinates each; a corner set (four float pairs)
//             and an edge ratio (float)
//   pixels    the rest, tiled
#include "FuzzInput.h"

#include "detection/LineExtraction.h"
#include "detection/LineMerging.h"
#include "detection/QrcodeRectify.h"
#include "KXHostPlatform.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Turns fuzz bytes into a crop, line segments, four corners and a ratio, then runs rectification,
// line extraction, line geometry and the warp over them. The reads from the input must keep their
// order, because RectifySeeds in MakeSeeds.cpp writes the same layout. A broken expectation ends
// in abort(), which a fuzzer records as a crash; many results are dropped, since those calls run
// just to expose faults.
constexpr int kMaxSide = 128;

int16_t I16(kxfuzz::FuzzInput& in)
{
	return static_cast<int16_t>(in.U16());
}

// Takes the lines by value, so whatever the merging calls change stays in this copy.
void Geometry(std::vector<Line> lines, int height, int width, const cv::Point_<int>& probe)
{
	// Adding to i instead of subtracting from size() keeps an empty vector from wrapping round.
	for (size_t i = 0; i + 1 < lines.size(); ++i) {
		bool flag = false;
		cv::Point_<float> p = calculateInterPointOfLines(lines[i], lines[i + 1], height, width, flag);
		// When flag is set the point must lie in the closed rectangle, so x == width still passes.
		if (flag && (p.x < 0 || p.y < 0 || p.x > width || p.y > height))
			abort();
		calculatePoint2LineDistance(probe, lines[i]);
		calculatePointProjLinePos(probe, lines[i]);
		calculateLineAngle(lines[i]);
		isPointCounterClockofLine(probe, lines[i]);
		isTwoLinesSimilar(lines[i], lines[i + 1], 5.0, 10.0, 20.0);
	}
	if (!lines.empty()) {
		chooseFinalLine(probe, lines, true);
		chooseFinalLine(probe, lines, false);
		mergeSimilarLines(lines, height, width);
	}
	mergeLines(lines, height, width);
	std::vector<std::vector<Line>> groups;
	classifyLinesByDirection(lines, groups, width / 2.0, height / 2.0);
	for (auto& g : groups)
		if (!g.empty())
			chooseFinalLineLongest(g);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	KXLogSetSink(KX_LOG_SINK_NONE, nullptr);
	cv::setNumThreads(0);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	kxfuzz::FuzzInput in(data, size);
	const uint8_t mode = in.Byte();
	const int width = 1 + in.Byte() % kMaxSide;
	const int height = 1 + in.Byte() % kMaxSide;
	std::vector<Line> lines(in.Byte() % 12);
	for (Line& l : lines) {
		// Braces evaluate left to right, so x is read before y.
		l.startPoint = {I16(in), I16(in)};
		l.endPoint = {I16(in), I16(in)};
	}
	std::vector<cv::Point_<float>> corners(4);
	for (auto& c : corners)
		c = {in.F32(), in.F32()};
	const float edgeRatio = in.F32();
	const int channels = (mode & 1) ? 3 : 1;
	// The vector owns the pixels; crop, and gray for one channel, merely point into it.
	std::vector<uint8_t> pixels = in.Tiled(static_cast<size_t>(width) * height * channels);
	cv::Mat crop(height, width, channels == 3 ? CV_8UC3 : CV_8UC1, pixels.data());

	QRInformation info;
	cv::Mat square = rectifyQrcodeImg(crop, info);
	if (square.empty() || square.rows != square.cols || square.type() != crop.type())
		abort();

	cv::Mat gray;
	if (channels == 3)
		cv::cvtColor(crop, gray, cv::COLOR_BGR2GRAY);
	else
		gray = crop;
	std::vector<Line> found = extractLineFromHough(gray);
	Geometry(found, height, width, cv::Point_<int>(width / 2, height / 2));
	// Probing with a line's own start point covers the zero-distance case.
	Geometry(lines, height, width, lines.empty() ? cv::Point_<int>() : lines[0].startPoint);

	QRInformation warpInfo;
	warpImage(crop, corners, edgeRatio, warpInfo);
	return 0;
}
