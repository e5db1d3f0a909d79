// SPDX-License-Identifier: Apache-2.0
#include "detection/Line.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Plane geometry on segments with integer endpoints, shared by line extraction, merging and
// rectification. Point-to-line work rests on one projection parameter, which runs from 0 at the
// start point to 1 at the end point and may lie outside that range. Products are taken in 64 bits
// and results are saturated or clamped before they become int, since an out-of-range cast is
// undefined.
constexpr double kDegreesPerRadian = 57.29577951308232;

// The projection parameter t of a point on the segment's line; the numerator is integral.
double ProjectionParameter(const cv::Point_<int>& p, const Line& line)
{
	int64_t dx = int64_t(line.endPoint.x) - line.startPoint.x;
	int64_t dy = int64_t(line.endPoint.y) - line.startPoint.y;
	int64_t num = dx * (int64_t(p.x) - line.startPoint.x) + dy * (int64_t(p.y) - line.startPoint.y);
	// The small term keeps a zero-length segment from dividing by zero: t becomes 0 and the foot
	// is the start point. It also pulls t slightly towards 0, which shows once a foot is
	// truncated.
	return double(num) / (double(dx * dx + dy * dy) + 1e-6);
}

// Float to int with truncation, saturated so that no value is out of range.
int TruncateSaturated(double v)
{
	// Written as a negation so that NaN enters this branch too and comes out as 0.
	if (!(v > -2147483648.0))
		return v != v ? 0 : INT32_MIN;
	if (v >= 2147483647.0)
		return INT32_MAX;
	return static_cast<int>(v);
}

} // namespace

double calculatePoint2PointDistance(const cv::Point_<int>& p0, const cv::Point_<int>& p1)
{
	double dx = double(p0.x) - p1.x;
	double dy = double(p0.y) - p1.y;
	return std::sqrt(dx * dx + dy * dy);
}

double calculateLineAngle(const Line& line)
{
	double angle = std::atan2(double(line.endPoint.y) - line.startPoint.y, double(line.endPoint.x) - line.startPoint.x)
	               * kDegreesPerRadian;
	return angle < 0 ? angle + 360.0 : angle;
}

double calculatePoint2LineDistance(const cv::Point_<int>& point, const Line& line)
{
	// Measured to the foot of the perpendicular, which may lie beyond the endpoints. For a
	// zero-length segment this becomes the distance to its start point.
	double t = ProjectionParameter(point, line);
	double footX = line.startPoint.x + t * (double(line.endPoint.x) - line.startPoint.x);
	double footY = line.startPoint.y + t * (double(line.endPoint.y) - line.startPoint.y);
	double ex = point.x - footX;
	double ey = point.y - footY;
	return std::sqrt(ex * ex + ey * ey);
}

cv::Point_<int> calculatePointProjLinePos(const cv::Point_<int>& point, const Line& line)
{
	double t = ProjectionParameter(point, line);
	return {TruncateSaturated(line.startPoint.x + t * (double(line.endPoint.x) - line.startPoint.x)),
	        TruncateSaturated(line.startPoint.y + t * (double(line.endPoint.y) - line.startPoint.y))};
}

// Solves the two line equations with determinants. The flag is left untouched for parallel lines,
// so the caller must clear it before the call.
cv::Point_<float> calculateInterPointOfLines(const Line& line0, const Line& line1, int height, int width, bool& flag)
{
	int64_t x1 = line0.startPoint.x, y1 = line0.startPoint.y, x2 = line0.endPoint.x, y2 = line0.endPoint.y;
	int64_t x3 = line1.startPoint.x, y3 = line1.startPoint.y, x4 = line1.endPoint.x, y4 = line1.endPoint.y;
	// Zero when the directions are parallel, and also when one segment has no length.
	int64_t det = (y3 - y4) * (x1 - x2) - (y1 - y2) * (x3 - x4);
	if (det == 0)
		return {-1.0f, -1.0f};
	flag = true;
	int64_t a = x1 * y2 - y1 * x2;
	int64_t b = x3 * y4 - y3 * x4;
	// For (0,5)-(10,5) and (3,0)-(3,10), det is 100, a is -50 and b is 30, giving x = 300 / 100 =
	// 3 and y = 500 / 100 = 5.
	float x = float((x3 - x4) * a - b * (x1 - x2)) / float(det);
	float y = float(a * (y3 - y4) - b * (y1 - y2)) / float(det);
	// Clamping before the truncation gives the same result without out-of-range casts.
	auto clampAxis = [](float v, int size) {
		// On an axis of size 100, -4 becomes 0, 57.8 becomes 57 and 120 becomes 99; NaN fails the
		// comparison and becomes 0.
		float raised = v > 0.0f ? v : 0.0f;
		if (raised >= float(size))
			return float(size - 1);
		return float(int(raised));
	};
	return {clampAxis(x, width), clampAxis(y, height)};
}

bool isPointInsideImage(const cv::Point_<int>& point, int height, int width)
{
	return point.x >= 0 && point.x < width && point.y >= 0 && point.y < height;
}

// Compares the two halves of the cross product of the endpoints as seen from the point. A point on
// the line gives equality and so false, and swapping the endpoints reverses the answer for points
// off the line.
bool isPointCounterClockofLine(const cv::Point_<int>& point, const Line& line)
{
	int64_t lhs = (int64_t(line.startPoint.y) - point.y) * (int64_t(line.endPoint.x) - point.x);
	int64_t rhs = (int64_t(line.endPoint.y) - point.y) * (int64_t(line.startPoint.x) - point.x);
	return lhs < rhs;
}

bool SortLinesByLength(const Line& line0, const Line& line1)
{
	return calculatePoint2PointDistance(line0.startPoint, line0.endPoint)
	       > calculatePoint2PointDistance(line1.startPoint, line1.endPoint);
}

bool SortPointsByXaxis(const cv::Point_<int>& p0, const cv::Point_<int>& p1)
{
	return p0.x < p1.x;
}

bool SortPointsByYaxis(const cv::Point_<int>& p0, const cv::Point_<int>& p1)
{
	return p0.y < p1.y;
}

int lineCompare(const void* a, const void* b)
{
	float diff = *static_cast<const float*>(a) - *static_cast<const float*>(b);
	// Saturation keeps the sign of a huge difference, and a NaN difference compares equal.
	return TruncateSaturated(diff);
}

Line chooseFinalLine(const cv::Point_<int>& point, const std::vector<Line>& lines, bool useY)
{
	if (lines.empty())
		return {};
	if (lines.size() == 1)
		return lines[0];
	double meanLength = 0.0;
	for (const Line& line : lines)
		meanLength += calculatePoint2PointDistance(line.startPoint, line.endPoint);
	meanLength /= double(lines.size());

	const Line* best = nullptr;
	int64_t bestDistance = -1;
	for (const Line& line : lines) {
		if (calculatePoint2PointDistance(line.startPoint, line.endPoint) < meanLength)
			continue;
		int64_t dx = int64_t(line.endPoint.x) - line.startPoint.x;
		int64_t dy = int64_t(line.endPoint.y) - line.startPoint.y;
		int64_t num = dx * (int64_t(point.x) - line.startPoint.x) + dy * (int64_t(point.y) - line.startPoint.y);
		double den = double(dx * dx + dy * dy) + 1e-6;
		int64_t distance;
		if (useY)
			distance =
				std::abs(int64_t(TruncateSaturated(double(num) * double(dy) / den + line.startPoint.y)) - point.y);
		else
			distance =
				std::abs(int64_t(TruncateSaturated(double(num) * double(dx) / den + line.startPoint.x)) - point.x);
		if (distance > bestDistance) {
			bestDistance = distance;
			best = &line;
		}
	}
	return best ? *best : lines[0];
}

Line chooseFinalLineLongest(std::vector<Line>& lines)
{
	if (lines.empty())
		return {};
	std::sort(lines.begin(), lines.end(), SortLinesByLength);
	return lines[0];
}
