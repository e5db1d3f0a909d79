// SPDX-License-Identifier: Apache-2.0
#include "detection/QrcodeRectify.h"

#include "detection/LineExtraction.h"
#include "detection/LineMerging.h"
#include "foundation/Log.h"
#include "foundation/Timing.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>

namespace {

// Turns a crop into a square image of the code and records where the code lay. rectifyQrcodeImg
// thresholds the crop, takes the largest bright blob and picks a path by the blob's outline and
// area. BlackRegionPath cuts around the dark pixels, EdgePath fits four edges and warps, and
// SquareFallback stretches the whole crop when no usable shape is found. The paths fill the
// caller's record as they go, with corners in crop coordinates.
constexpr double kRaggedOutlineFactor = 2.0 * 1.25;
constexpr double kWholeCropShare = 0.9;
constexpr double kTinyBlobShare = 0.1;

// The whole crop stretched to a square, its corners recorded as the code's.
cv::Mat SquareFallback(const cv::Mat& crop, QRInformation& info)
{
	const float cols = float(crop.cols), rows = float(crop.rows);
	info.valid = true;
	info.side = std::max(crop.rows, crop.cols);
	info.corners[0] = {0.0f, 0.0f};
	// Corners lie on the outer border of the crop, at cols and rows rather than at the last pixel.
	info.corners[1] = {cols, 0.0f};
	info.corners[2] = {cols, rows};
	info.corners[3] = {0.0f, rows};
	return StretchToSquare(crop, info);
}

// The dark part of the crop, widened, stretched to a square.
cv::Mat BlackRegionPath(const cv::Mat& crop, const cv::Mat& thresholded, QRInformation& info)
{
	std::vector<cv::Point_<int>> region = detectQrcodePosByBlackRegion(thresholded);
	const cv::Point_<int> p0 = region[0], p1 = region[1];
	// Both region corners are inclusive, hence the + 1: 15 to 84 is 70 pixels wide. The region
	// lies inside the crop, as taking the sub-image requires.
	const cv::Rect cut(p0.x, p0.y, p1.x - p0.x + 1, p1.y - p0.y + 1);
	const int side = std::max(cut.width, cut.height);
	cv::Mat square;
	cv::resize(crop(cut), square, cv::Size(side, side), 0, 0, cv::INTER_LINEAR);
	info.valid = true;
	info.side = side;
	info.corners[0] = {float(p0.x), float(p0.y)};
	info.corners[1] = {float(p1.x), float(p0.y)};
	info.corners[2] = {float(p1.x), float(p1.y)};
	info.corners[3] = {float(p0.x), float(p1.y)};
	info.refPoint = info.corners[0];
	// The axes are stretched separately: a cut of 70 x 50 becomes 70 x 70 with scaleX 1 and scaleY
	// 1.4.
	info.scaleX = float(side) / float(cut.width);
	info.scaleY = float(side) / float(cut.height);
	return square;
}

// The longest merged line of each edge group, or false when a group is empty.
bool FindEdges(const cv::Mat& outline, const cv::Point2d& centre, Line edges[LINE_GROUP_COUNT])
{
	kx::TimeStamp start = kx::Now();
	std::vector<Line> segments = extractLineFromHough(outline);
	kx::LogStepTime("extractLineFromHough", start);
	std::vector<std::vector<Line>> groups;
	// The centre has to be in the coordinates of the outline image, or segments land in the wrong
	// edge groups.
	classifyLinesByDirection(segments, groups, centre.x, centre.y);
	for (int g = 0; g < LINE_GROUP_COUNT; ++g) {
		if (groups[g].empty())
			return false;
		std::vector<Line> merged = mergeLines(groups[g], outline.rows, outline.cols);
		// Merging can make a shorter segment the longest, so the order has to be restored. A group
		// with segments yields at least one merged line.
		std::sort(merged.begin(), merged.end(), SortLinesByLength);
		edges[g] = merged[0];
	}
	return true;
}

// Corners of the blob found from the four edges of its outline; the square fallback when an
// edge is missing or two edges that should meet are parallel.
cv::Mat EdgePath(const cv::Mat& crop, const std::vector<std::vector<cv::Point>>& contours, int index,
                 QRInformation& info)
{
	const std::vector<cv::Point>& contour = contours[index];
	const cv::Rect box = cv::boundingRect(contour);
	cv::Mat mask = cv::Mat::zeros(crop.size(), CV_8UC1);
	cv::drawContours(mask, contours, index, cv::Scalar(255), 1, cv::LINE_8);

	cv::Moments m = cv::moments(contour);
	const cv::Point2d centre(m.m10 / m.m00 - box.x, m.m01 / m.m00 - box.y);
	Line edges[LINE_GROUP_COUNT];
	if (!FindEdges(mask(box), centre, edges))
		return SquareFallback(crop, info);

	bool met[4] = {false, false, false, false};
	const cv::Point2f topLeft =
		calculateInterPointOfLines(edges[LINE_TOP], edges[LINE_LEFT], box.height, box.width, met[0]);
	const cv::Point2f topRight =
		calculateInterPointOfLines(edges[LINE_TOP], edges[LINE_RIGHT], box.height, box.width, met[1]);
	const cv::Point2f bottomLeft =
		calculateInterPointOfLines(edges[LINE_BOTTOM], edges[LINE_LEFT], box.height, box.width, met[2]);
	const cv::Point2f bottomRight =
		calculateInterPointOfLines(edges[LINE_BOTTOM], edges[LINE_RIGHT], box.height, box.width, met[3]);
	if (!(met[0] && met[1] && met[2] && met[3]))
		return SquareFallback(crop, info);

	// Sorted with the truncating comparator: lengths less than a pixel apart may swap places.
	float lengths[4] = {float(cv::norm(topLeft - topRight)), float(cv::norm(topRight - bottomRight)),
	                    float(cv::norm(bottomLeft - bottomRight)), float(cv::norm(bottomLeft - topLeft))};
	qsort(lengths, 4, sizeof(float), lineCompare);
	const float longest = lengths[3];
	const float shortest = lengths[0];

	const cv::Point2f origin(float(box.x), float(box.y));
	info.valid = true;
	info.corners[0] = topLeft + origin;
	info.corners[1] = topRight + origin;
	info.corners[2] = bottomRight + origin;
	info.corners[3] = bottomLeft + origin;
	info.refPoint = topLeft + origin;
	info.side = static_cast<int>(longest);
	return warpImage(crop(box), {topLeft, topRight, bottomLeft, bottomRight}, longest / shortest, info);
}

} // namespace

cv::Mat rectifyQrcodeImg(const cv::Mat& crop, QRInformation& info)
{
	if (crop.empty() || (crop.type() != CV_8UC1 && crop.type() != CV_8UC3))
		return {};
	const int rows = crop.rows, cols = crop.cols;
	const double area = double(rows) * double(cols);

	kx::TimeStamp start = kx::Now();
	// A gray crop is used without a copy; thresholding writes to another image, so the caller's
	// pixels stay as they are.
	cv::Mat gray = crop;
	if (crop.channels() == 3)
		cv::cvtColor(crop, gray, cv::COLOR_BGR2GRAY);
	cv::Mat thresholded;
	// Three dilations with a 5 x 5 element grow bright areas by 6 pixels per side and one erosion
	// takes back 2. Dark gaps up to 12 pixels wide close, so the code and its quiet zone merge
	// into one blob.
	cv::Mat morphology = binarizeImageByOTSU(gray, thresholded, 5, 3, 5, 1, true);
	kx::LogStepTime("binarizeImageByOTSU", start);

	start = kx::Now();
	std::vector<std::vector<cv::Point>> contours;
	// Keeping all outline points makes the size of a contour a measure of its length, which the
	// raggedness test below relies on.
	cv::findContours(morphology, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
	int largest = -1;
	double largestArea = 0.0;
	for (size_t i = 0; i < contours.size(); ++i) {
		double a = cv::contourArea(contours[i], false);
		// Contours without area never win, so largest can stay -1 even when contours exist.
		if (a > largestArea) {
			largestArea = a;
			largest = int(i);
		}
	}
	kx::LogStepTime("findContours", start);

	// The index test has to come first. For a crop of 200 x 200 the limit is 2.5 * 400 = 1000
	// points, while the outline of a clean square filling it has about 800.
	if (largest < 0 || double(contours[largest].size()) > kRaggedOutlineFactor * (double(rows) + double(cols)))
		return SquareFallback(crop, info);
	// A blob this large has the crop's own border as its outline, so its edges say nothing about
	// the code; the dark pixels of the plain threshold image do.
	if (largestArea > kWholeCropShare * area) {
		KX_LOGD("enter maxContourArea > imgArea * 0.9");
		return BlackRegionPath(crop, thresholded, info);
	}
	// A blob below a tenth of the crop is too small to be taken for the code.
	if (largestArea < kTinyBlobShare * area)
		return SquareFallback(crop, info);
	return EdgePath(crop, contours, largest, info);
}
