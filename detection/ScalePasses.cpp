// SPDX-License-Identifier: Apache-2.0
#include "detection/ScalePasses.h"

#include "detection/CodeDetectInferenceCalculator.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

constexpr int kInputWidth = CodeDetectInferenceCalculator::kInputWidth;
constexpr int kInputHeight = CodeDetectInferenceCalculator::kInputHeight;

// A box of the picture turned a quarter clockwise, in the picture before the turn (rows high).
cv::Rect2f Unturned(const cv::Rect2f& b, int rows)
{
	return {b.y, float(rows) - b.x - b.width, b.height, b.width};
}

// Whether b (area pixels) comes within edge of a side of area that lies inside the frame.
bool CutByInnerSide(const cv::Rect2f& b, const cv::Rect& area, cv::Size frame, float edge)
{
	return (area.x > 0 && b.x <= edge) || (area.y > 0 && b.y <= edge)
	       || (area.x + area.width < frame.width && b.x + b.width >= area.width - edge)
	       || (area.y + area.height < frame.height && b.y + b.height >= area.height - edge);
}

// How many spans of length t cover length, neighbours sharing at least overlap of a span.
int SpanCount(double length, double t, double overlap)
{
	return t >= length ? 1 : int(std::ceil((length - t) / (t * (1.0 - overlap)))) + 1;
}

// The longest span of which n cover length with that overlap.
double SpanFor(double length, int n, double overlap)
{
	return n <= 1 ? length : length / (double(n) - double(n - 1) * overlap);
}

// The starts of n spans of length t spread evenly over length.
std::vector<int> Starts(int length, int t, int n)
{
	std::vector<int> starts;
	for (int i = 0; i < n; ++i)
		starts.push_back(n <= 1 ? 0 : int(std::lround(double(i) * (length - t) / (n - 1))));
	return starts;
}

float Overlap(const cv::Rect2f& a, const cv::Rect2f& b)
{
	return CodeDetectPostprocesCalculator().CalculateOverlap(a.x, a.y, a.x + a.width, a.y + a.height, b.x, b.y,
	                                                         b.x + b.width, b.y + b.height);
}

} // namespace

float AreaScale(const cv::Rect& area)
{
	const bool turned = area.height > area.width;
	return CodeDetectInferenceCalculator::ScaleOf(turned ? area.height : area.width, turned ? area.width : area.height);
}

bool DetectArea(const cv::Mat& frame, const cv::Rect& area, float minScore, float innerEdge,
                std::vector<Candidate>& out)
{
	const cv::Rect a = area & cv::Rect(0, 0, frame.cols, frame.rows);
	if (a.width < 2 || a.height < 2)
		return true;
	const bool turned = a.height > a.width;
	cv::Mat image = frame(a);
	if (turned)
		cv::rotate(frame(a), image, cv::ROTATE_90_CLOCKWISE);
	float* output = nullptr;
	if (CodeDetectInferenceCalculator().InferenceProcess(image, output) != 0)
		return false;
	const float scale = CodeDetectInferenceCalculator::ScaleOf(image.cols, image.rows);
	std::vector<Candidate> cells;
	CellsOf(output, minScore, scale, cells);
	delete[] output;
	for (Candidate& c : cells) {
		if (turned)
			c.box = Unturned(c.box, a.height);
		if (CutByInnerSide(c.box, a, frame.size(), innerEdge / scale))
			continue;
		c.box.x += float(a.x);
		c.box.y += float(a.y);
		out.push_back(c);
	}
	return true;
}

std::vector<cv::Rect> TileAreas(const cv::Rect& bounds, float scale, float overlap)
{
	if (!(scale > 0.0f) || bounds.width < 1 || bounds.height < 1 || AreaScale(bounds) >= scale)
		return {};
	const bool turned = bounds.height > bounds.width;
	const double inW = turned ? kInputHeight : kInputWidth, inH = turned ? kInputWidth : kInputHeight;
	// As many tiles as the scale needs, then as fine as that many allow.
	const int nx = SpanCount(bounds.width, inW / scale, overlap), ny = SpanCount(bounds.height, inH / scale, overlap);
	const double finest = std::min(inW / SpanFor(bounds.width, nx, overlap), inH / SpanFor(bounds.height, ny, overlap));
	const int w = std::min(bounds.width, int(inW / finest)), h = std::min(bounds.height, int(inH / finest));
	std::vector<cv::Rect> areas;
	for (int y : Starts(bounds.height, h, ny))
		for (int x : Starts(bounds.width, w, nx))
			areas.emplace_back(bounds.x + x, bounds.y + y, w, h);
	return areas;
}

std::vector<Candidate> Suppress(std::vector<Candidate> cells, float iou, float minScore)
{
	cells.erase(std::remove_if(cells.begin(), cells.end(), [&](const Candidate& c) { return !(c.score >= minScore); }),
	            cells.end());
	std::stable_sort(cells.begin(), cells.end(),
	                 [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
	std::vector<Candidate> kept;
	for (const Candidate& c : cells)
		if (std::none_of(kept.begin(), kept.end(), [&](const Candidate& k) { return Overlap(c.box, k.box) > iou; }))
			kept.push_back(c);
	return kept;
}

} // namespace kx
