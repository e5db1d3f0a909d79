// SPDX-License-Identifier: Apache-2.0
#include "detection/LineExtraction.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Finds straight segments in an image and sorts them into the four edges of a code. Segments from
// the Hough transform are first given a fixed direction, because the side test in
// classifyLinesByDirection flips when endpoints are swapped. Groups keep the incoming order, so
// longest-first input gives longest-first groups.
constexpr double kHoughRho = 2.0;
constexpr double kHoughTheta = 0.03490658503988659; // 2 degrees
constexpr int kHoughVotes = 20;
constexpr double kHoughMinLength = 10.0;
constexpr double kHoughMaxGap = 3.0;

bool IsHorizontal(const Line& line)
{
	// An exact diagonal is not horizontal, so it is treated as a vertical segment.
	return std::abs(line.endPoint.x - line.startPoint.x) > std::abs(line.endPoint.y - line.startPoint.y);
}

// Horizontal segments run left to right, all others top to bottom.
void Orient(Line& line)
{
	bool reversed = IsHorizontal(line) ? line.endPoint.x < line.startPoint.x : line.endPoint.y < line.startPoint.y;
	if (reversed)
		std::swap(line.startPoint, line.endPoint);
}

} // namespace

std::vector<Line> extractLineFromHough(const cv::Mat& image)
{
	std::vector<Line> lines;
	if (image.empty() || image.type() != CV_8UC1)
		return lines;
	std::vector<cv::Vec4i> segments;
	cv::HoughLinesP(image, segments, kHoughRho, kHoughTheta, kHoughVotes, kHoughMinLength, kHoughMaxGap);
	lines.reserve(segments.size());
	for (const cv::Vec4i& s : segments) {
		Line line{{s[0], s[1]}, {s[2], s[3]}};
		Orient(line);
		lines.push_back(line);
	}
	if (lines.size() >= 2)
		std::sort(lines.begin(), lines.end(), SortLinesByLength);
	return lines;
}

void classifyLinesByDirection(std::vector<Line>& lines, std::vector<std::vector<Line>>& groups, double centreX,
                              double centreY)
{
	size_t base = groups.size();
	groups.resize(base + LINE_GROUP_COUNT);
	auto truncate = [](double v) { return std::isfinite(v) && std::fabs(v) < 1e9 ? static_cast<int>(v) : 0; };
	cv::Point_<int> centre(truncate(centreX), truncate(centreY));
	for (Line& line : lines) {
		Orient(line);
		bool counterClock = isPointCounterClockofLine(centre, line);
		int group =
			IsHorizontal(line) ? (counterClock ? LINE_TOP : LINE_BOTTOM) : (counterClock ? LINE_RIGHT : LINE_LEFT);
		groups[base + group].push_back(line);
	}
}
