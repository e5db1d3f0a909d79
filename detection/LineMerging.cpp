// SPDX-License-Identifier: Apache-2.0
#include "detection/LineMerging.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Joins the broken pieces of an edge into longer segments. mergeLines takes a segment not yet
// absorbed as a seed, gathers later segments that isTwoLinesSimilar accepts against that seed, and
// lets mergeSimilarLines project them onto the seed's line. The seed fixes the direction of the
// result, so input order matters: longest first gives the most reliable direction.
constexpr double kMergeAngle = 5.0;
constexpr double kMergeDistanceRatio = 0.08;

cv::Point_<int> Midpoint(const Line& line)
{
	return {(line.startPoint.x + line.endPoint.x) / 2, (line.startPoint.y + line.endPoint.y) / 2};
}

double Length(const Line& line)
{
	return calculatePoint2PointDistance(line.startPoint, line.endPoint);
}

} // namespace

bool isTwoLinesSimilar(const Line& line0, const Line& line1, const double& angle, const double& distance,
                       const double& gap)
{
	// No wrap-around on purpose: 359 and 1 degrees are far apart.
	if (std::fabs(calculateLineAngle(line0) - calculateLineAngle(line1)) >= angle)
		return false;
	if (calculatePoint2LineDistance(Midpoint(line0), line1) >= distance
	    && calculatePoint2LineDistance(Midpoint(line1), line0) >= distance)
		return false;
	return calculatePoint2PointDistance(line0.startPoint, line1.startPoint) < gap
	       || calculatePoint2PointDistance(line0.startPoint, line1.endPoint) < gap
	       || calculatePoint2PointDistance(line0.endPoint, line1.startPoint) < gap
	       || calculatePoint2PointDistance(line0.endPoint, line1.endPoint) < gap;
}

Line mergeSimilarLines(const std::vector<Line>& lines, int height, int width)
{
	if (lines.empty())
		return {};
	const Line& first = lines[0];
	if (lines.size() == 1)
		return first;
	// The seed's own endpoints go in without a bounds check, so the list is never empty.
	std::vector<cv::Point_<int>> points{first.startPoint, first.endPoint};
	for (size_t i = 1; i < lines.size(); ++i) {
		cv::Point_<int> start = calculatePointProjLinePos(lines[i].startPoint, first);
		// A segment is dropped whole when either projected endpoint falls outside, so no half
		// segment enters the list.
		if (!isPointInsideImage(start, height, width))
			continue;
		cv::Point_<int> end = calculatePointProjLinePos(lines[i].endPoint, first);
		if (!isPointInsideImage(end, height, width))
			continue;
		points.push_back(start);
		points.push_back(end);
	}
	bool horizontal = std::abs(first.endPoint.y - first.startPoint.y) < std::abs(first.endPoint.x - first.startPoint.x);
	// Sorting along the seed's dominant axis puts the extremes at both ends. In a 100 x 100 image,
	// (0,10)-(50,10) and (60,12)-(90,12) merge into (0,10)-(89,10): the foot at x = 90 comes out
	// just below 90 and is truncated.
	std::sort(points.begin(), points.end(), horizontal ? SortPointsByXaxis : SortPointsByYaxis);
	return {points.front(), points.back()};
}

std::vector<Line> mergeLines(const std::vector<Line>& lines, int height, int width)
{
	if (lines.size() <= 1)
		return lines;
	// For an outline of 100 x 200 pixels, lines may lie up to 8 pixels apart.
	const double distance = std::min(height, width) * kMergeDistanceRatio;
	std::vector<bool> visited(lines.size(), false);
	std::vector<Line> merged;
	for (size_t i = 0; i < lines.size(); ++i) {
		if (visited[i])
			continue;
		visited[i] = true;
		std::vector<Line> cluster{lines[i]};
		for (size_t j = i + 1; j < lines.size(); ++j) {
			// Half the shorter length, so short pieces must lie closer together: lengths 50 and 30
			// allow a gap of 15.
			double gap = 0.5 * std::min(Length(lines[i]), Length(lines[j]));
			// Compared with the seed, not with the cluster's latest member, so a chain of small
			// differences cannot drift away from the seed.
			if (isTwoLinesSimilar(lines[i], lines[j], kMergeAngle, distance, gap)) {
				cluster.push_back(lines[j]);
				visited[j] = true;
			}
		}
		merged.push_back(mergeSimilarLines(cluster, height, width));
	}
	return merged;
}
