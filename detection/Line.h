// SPDX-License-Identifier: Apache-2.0
#pragma once

// Straight segments found on a code's outline and the small geometry built on them.

#include <opencv2/core.hpp>

#include <vector>

struct Line
{
	cv::Point_<int> startPoint;
	cv::Point_<int> endPoint;
};

// Edge groups are kept in this order.
enum LineGroup
{
	LINE_TOP = 0,
	LINE_BOTTOM = 1,
	LINE_LEFT = 2,
	LINE_RIGHT = 3,
	LINE_GROUP_COUNT = 4
};

double calculatePoint2PointDistance(const cv::Point_<int>& p0, const cv::Point_<int>& p1);

// Direction of the segment in degrees, in [0, 360).
double calculateLineAngle(const Line& line);

// Distance of a point from the infinite line through the segment.
double calculatePoint2LineDistance(const cv::Point_<int>& point, const Line& line);

// Foot of the perpendicular from a point onto the segment's infinite line, truncated.
cv::Point_<int> calculatePointProjLinePos(const cv::Point_<int>& point, const Line& line);

// Intersection of the two infinite lines, clamped into a height x width image; flag is set
// only when the lines are not parallel (parallel lines give (-1, -1)).
cv::Point_<float> calculateInterPointOfLines(const Line& line0, const Line& line1, int height, int width, bool& flag);

bool isPointInsideImage(const cv::Point_<int>& point, int height, int width);

bool isPointCounterClockofLine(const cv::Point_<int>& point, const Line& line);

// Comparators: longest segment first; points by ascending x or y.
bool SortLinesByLength(const Line& line0, const Line& line1);
bool SortPointsByXaxis(const cv::Point_<int>& p0, const cv::Point_<int>& p1);
bool SortPointsByYaxis(const cv::Point_<int>& p0, const cv::Point_<int>& p1);

// qsort comparator on floats; values less than 1 apart compare equal.
int lineCompare(const void* a, const void* b);

// Among the segments at least as long as the mean, the one whose perpendicular foot lies
// farthest from the point in y (useY) or in x; the first wins a tie.
Line chooseFinalLine(const cv::Point_<int>& point, const std::vector<Line>& lines, bool useY);

// Sorts the segments longest first and returns the first.
Line chooseFinalLineLongest(std::vector<Line>& lines);
