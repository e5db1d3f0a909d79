// SPDX-License-Identifier: Apache-2.0
#include "detection/Line.h"
#include "detection/LineExtraction.h"
#include "detection/LineMerging.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

// Exercises the line functions on small hand-computed cases: extraction from an outline image,
// sorting into four sides, merging, intersection and the choice of a final line. L builds a line
// from four coordinates, Same compares two lines and Length measures one. The tests share no
// state.
Line L(int x1, int y1, int x2, int y2)
{
	return {{x1, y1}, {x2, y2}};
}

bool Same(const Line& a, const Line& b)
{
	// Direction counts: a line with its ends swapped is not the same. The classification tests
	// rely on this to see that lines were turned round.
	return a.startPoint == b.startPoint && a.endPoint == b.endPoint;
}

double Length(const Line& l)
{
	return calculatePoint2PointDistance(l.startPoint, l.endPoint);
}

} // namespace

TEST(ExtractLine, BlankAndColourImagesGiveNothing)
{
	EXPECT_TRUE(extractLineFromHough(cv::Mat(100, 100, CV_8UC1, cv::Scalar(0))).empty());
	EXPECT_TRUE(extractLineFromHough(cv::Mat()).empty());
	cv::Mat colour(100, 100, CV_8UC3, cv::Scalar(0, 0, 0));
	// The bright rectangle gives the image real edges, so an empty result comes from its three
	// channels and not from a lack of content.
	cv::rectangle(colour, {20, 20}, {80, 80}, cv::Scalar(255, 255, 255));
	EXPECT_TRUE(extractLineFromHough(colour).empty());
}

TEST(ExtractLine, OutlineSegmentsAreOrientedAndLongestFirst)
{
	// The segments are 160, 110 and about 94.9 pixels long, so the order by length is clear.
	cv::Mat outline(200, 200, CV_8UC1, cv::Scalar(0));
	cv::line(outline, {20, 30}, {180, 30}, cv::Scalar(255));
	cv::line(outline, {30, 60}, {30, 170}, cv::Scalar(255));
	cv::line(outline, {60, 180}, {150, 150}, cv::Scalar(255));
	std::vector<Line> lines = extractLineFromHough(outline);
	// The transform may report one drawn line more than once, so only a lower bound is checked.
	ASSERT_GE(lines.size(), 3u);
	for (const Line& l : lines) {
		int dx = l.endPoint.x - l.startPoint.x, dy = l.endPoint.y - l.startPoint.y;
		// Flatter lines must run left to right. Steeper ones, and exact diagonals, must not run
		// upwards.
		if (std::abs(dx) > std::abs(dy))
			EXPECT_GT(dx, 0);
		else
			EXPECT_GE(dy, 0);
	}
	for (size_t i = 1; i < lines.size(); ++i)
		EXPECT_GE(Length(lines[i - 1]), Length(lines[i]));
	EXPECT_NEAR(Length(lines[0]), 160, 4);
}

TEST(ClassifyLines, SidesOfTheCentreAndReorientation)
{
	// The top line is given right to left and the left one bottom to top, so both must be turned;
	// the other two already run the right way.
	std::vector<Line> lines{L(90, 10, 10, 10), L(10, 90, 90, 90), L(10, 90, 10, 10), L(90, 10, 90, 90)};
	std::vector<std::vector<Line>> groups;
	classifyLinesByDirection(lines, groups, 50.7, 50.2);
	ASSERT_EQ(groups.size(), 4u);
	// Indexing element 0 below needs a line in every group.
	for (const auto& g : groups)
		ASSERT_EQ(g.size(), 1u);
	EXPECT_TRUE(Same(groups[LINE_TOP][0], L(10, 10, 90, 10)));
	EXPECT_TRUE(Same(groups[LINE_BOTTOM][0], L(10, 90, 90, 90)));
	EXPECT_TRUE(Same(groups[LINE_LEFT][0], L(10, 10, 10, 90)));
	EXPECT_TRUE(Same(groups[LINE_RIGHT][0], L(90, 10, 90, 90)));
	// Endpoints swapped in the caller's list too.
	EXPECT_TRUE(Same(lines[0], L(10, 10, 90, 10)));
	EXPECT_TRUE(Same(lines[2], L(10, 10, 10, 90)));
}

TEST(ClassifyLines, FortyFiveDegreesIsVertical)
{
	// Here dx and dy are both -20, a tie between the two directions. The line has to land in a
	// vertical group and be turned to run downwards.
	std::vector<Line> lines{L(60, 60, 40, 40)};
	std::vector<std::vector<Line>> groups;
	classifyLinesByDirection(lines, groups, 0, 100);
	EXPECT_TRUE(groups[LINE_TOP].empty() && groups[LINE_BOTTOM].empty());
	// Either side is accepted, since only the direction matters here.
	EXPECT_EQ(groups[LINE_LEFT].size() + groups[LINE_RIGHT].size(), 1u);
	EXPECT_TRUE(Same(lines[0], L(40, 40, 60, 60)));
}

TEST(Similarity, NoWrapAroundOfAngles)
{
	Line up = L(0, 100, 100, 98);    // 358.9 degrees
	Line down = L(0, 100, 100, 102); // 1.1 degrees
	EXPECT_GT(calculateLineAngle(up), 358.0);
	EXPECT_LT(calculateLineAngle(down), 2.0);
	// The lines are about 2.3 degrees apart, but the plain difference of the angles is about
	// 357.7, far above the limit of 5. The merge therefore keeps both.
	EXPECT_FALSE(isTwoLinesSimilar(up, down, 5.0, 16.0, 50.0));
	EXPECT_EQ(mergeLines({up, down}, 200, 200).size(), 2u);
	EXPECT_TRUE(isTwoLinesSimilar(down, L(0, 101, 100, 103), 5.0, 16.0, 50.0));
}

TEST(Similarity, EitherMidpointMayBeClose)
{
	// The long segment's midpoint is far from the short one's line, but not the other way round.
	Line longer = L(0, 0, 200, 0);
	Line shorter = L(0, 2, 20, 3);
	// At x = 100 the short line, extended, has reached y = 7, so the midpoint (100, 0) is almost 7
	// pixels away. The other way round the distance is about 2.5, which is enough for the match
	// below.
	EXPECT_GE(calculatePoint2LineDistance({100, 0}, shorter), 5.0);
	EXPECT_TRUE(isTwoLinesSimilar(longer, shorter, 5.0, 5.0, 5.0));
	// Both ways fail now: about 20 pixels from the short line's midpoint and about 25 from the
	// long one's, against a limit of 5.
	EXPECT_FALSE(isTwoLinesSimilar(longer, L(0, 20, 20, 21), 5.0, 5.0, 50.0));
}

TEST(MergeLines, CollinearSegmentsTwentyPixelsApart)
{
	struct Case
	{
		int firstLength, secondLength;
		bool merged;
	};
	// D = 200 x 0.08 = 16; the gap of 20 must be below half the shorter length.
	for (Case c : {Case{40, 40, false}, Case{40, 60, false}, Case{42, 60, true}, Case{50, 50, true}}) {
		Line first = L(10, 100, 10 + c.firstLength, 100);
		// For lengths 42 and 60 the first segment spans x 10 to 52 and the second 72 to 132; the
		// merged one ends at 131.
		int start = 10 + c.firstLength + 20;
		Line second = L(start, 100, start + c.secondLength, 100);
		std::vector<Line> merged = mergeLines({first, second}, 200, 200);
		ASSERT_EQ(merged.size(), c.merged ? 1u : 2u) << c.firstLength << " " << c.secondLength;
		// Projections beyond the first segment truncate one pixel short.
		if (c.merged) {
			EXPECT_TRUE(Same(merged[0], L(10, 100, start + c.secondLength - 1, 100)));
		}
	}
}

TEST(MergeLines, EmptyAndSingle)
{
	EXPECT_TRUE(mergeLines({}, 100, 100).empty());
	std::vector<Line> one = mergeLines({L(1, 2, 3, 4)}, 100, 100);
	ASSERT_EQ(one.size(), 1u);
	EXPECT_TRUE(Same(one[0], L(1, 2, 3, 4)));
}

TEST(MergeSimilarLines, ProjectionOutsideTheImageContributesNothing)
{
	// The first line is the reference that the others are projected onto, which is why the result
	// stays at y = 10 although the third line lies at y = 11.
	Line first = L(10, 10, 50, 10);
	Line outside = L(150, 12, 170, 12); // projects to x 150.. in a 120-wide image
	Line inside = L(60, 11, 90, 11);
	EXPECT_TRUE(Same(mergeSimilarLines({first, outside, inside}, 100, 120), L(10, 10, 89, 10)));
	EXPECT_TRUE(Same(mergeSimilarLines({first, outside}, 100, 120), first));
	// Vertical clusters are ordered by y.
	EXPECT_TRUE(Same(mergeSimilarLines({L(5, 40, 5, 60), L(6, 0, 6, 30)}, 100, 100), L(5, 0, 5, 60)));
}

TEST(Intersection, ParallelLinesHaveNone)
{
	bool flag = false;
	cv::Point2f p = calculateInterPointOfLines(L(0, 10, 100, 10), L(0, 50, 100, 50), 200, 200, flag);
	EXPECT_FALSE(flag);
	// Real results are clamped into the image, so (-1, -1) cannot be mistaken for a meeting point.
	EXPECT_EQ(p, cv::Point2f(-1, -1));
	EXPECT_EQ(calculateInterPointOfLines(L(0, 0, 10, 10), L(5, 0, 15, 10), 200, 200, flag), cv::Point2f(-1, -1));
	EXPECT_FALSE(flag);
}

TEST(Intersection, MeetingPointTruncatedAndClamped)
{
	struct Case
	{
		Line a, b;
		cv::Point2f expected;
	};
	// In the last case the second line gains 10 in y for each 1 in x, so it reaches y = 500 at x =
	// 5 + 50 = 55, and y is then cut to 149.
	const Case cases[] = {
		{L(0, 10, 100, 10), L(10, 0, 10, 100), {10, 10}},
		{L(0, 0, 100, 33), L(50, 0, 50, 100), {50, 16}},     // y = 16.5, truncated
		{L(0, 10, 100, 10), L(-5, 0, -5, 100), {0, 10}},     // x < 0 raised to 0
		{L(0, 10, 100, 10), L(250, 0, 250, 100), {199, 10}}, // x >= width
		{L(0, 0, 1000, 1), L(0, 0, 1000, 2), {0, 0}},        // nearly parallel, through the origin
		{L(0, 500, 10, 500), L(5, 0, 6, 10), {55, 149}},     // y beyond height 150
	};
	for (const Case& c : cases) {
		// Reset for each case, so that a true flag must come from this call. A clamped point still
		// counts as found.
		bool flag = false;
		cv::Point2f p = calculateInterPointOfLines(c.a, c.b, 150, 200, flag);
		EXPECT_TRUE(flag);
		EXPECT_EQ(p, c.expected);
	}
}

TEST(Geometry, DistancesAndProjections)
{
	Line diagonal = L(0, 0, 10, 10);
	EXPECT_NEAR(calculatePoint2LineDistance({10, 0}, diagonal), std::sqrt(50.0), 1e-6);
	EXPECT_EQ(calculatePointProjLinePos({10, 0}, diagonal), cv::Point(4, 4));        // 4.99999, truncated
	EXPECT_EQ(calculatePointProjLinePos({-7, 0}, L(0, 5, 10, 5)), cv::Point(-6, 5)); // toward zero
	EXPECT_NEAR(calculateLineAngle(L(0, 0, 0, -10)), 270.0, 1e-9);
	EXPECT_NEAR(calculateLineAngle(L(0, 0, -10, 0)), 180.0, 1e-9);
	EXPECT_TRUE(isPointInsideImage({0, 0}, 10, 20));
	// The size is passed as height 10, then width 20, so (19, 9) is the last pixel inside.
	EXPECT_TRUE(isPointInsideImage({19, 9}, 10, 20));
	EXPECT_FALSE(isPointInsideImage({20, 0}, 10, 20));
	EXPECT_FALSE(isPointInsideImage({0, 10}, 10, 20));
	// The cross product of (10, 0) and (5, 5) is 50, a positive value. With y growing downwards
	// this is the side below the line on screen.
	EXPECT_TRUE(isPointCounterClockofLine({5, 5}, L(0, 0, 10, 0)));
	EXPECT_FALSE(isPointCounterClockofLine({5, -5}, L(0, 0, 10, 0)));
}

TEST(Geometry, Comparators)
{
	EXPECT_TRUE(SortLinesByLength(L(0, 0, 10, 0), L(0, 0, 5, 0)));
	// Equal lengths must compare false both ways, because std::sort needs a strict ordering.
	EXPECT_FALSE(SortLinesByLength(L(0, 0, 5, 0), L(0, 0, 0, 5)));
	EXPECT_TRUE(SortPointsByXaxis({1, 9}, {2, 0}));
	EXPECT_TRUE(SortPointsByYaxis({9, 1}, {0, 2}));
	float a = 10.9f, b = 10.0f, c = 8.5f;
	// The integer result drops the fraction: a difference of 0.9 gives 0, so 10.9 and 10.0 tie,
	// while 2.4 gives 2.
	EXPECT_EQ(lineCompare(&a, &b), 0);
	EXPECT_EQ(lineCompare(&a, &c), 2);
	EXPECT_EQ(lineCompare(&c, &a), -2);
}

TEST(ChooseFinalLine, FarthestLongSegment)
{
	cv::Point p(50, 50);
	// Measured in y from the point, the lines are 10, 40, 45 and 30 pixels away.
	std::vector<Line> lines{L(0, 60, 100, 60), L(0, 90, 100, 90), L(0, 95, 10, 95), L(0, 20, 100, 20)};
	// Mean length 77.5: the 10-pixel segment is ignored although it is farthest.
	EXPECT_TRUE(Same(chooseFinalLine(p, lines, true), L(0, 90, 100, 90)));
	// In x all feet are at 50: the first long one wins.
	EXPECT_TRUE(Same(chooseFinalLine(p, lines, false), L(0, 60, 100, 60)));
	EXPECT_TRUE(Same(chooseFinalLine(p, {L(1, 1, 2, 2)}, true), L(1, 1, 2, 2)));
	// The call reorders the caller's list, longest first: the 10-pixel segment moves from index 2
	// to index 3.
	EXPECT_NEAR(Length(chooseFinalLineLongest(lines)), 100, 1e-9);
	EXPECT_NEAR(Length(lines[3]), 10, 1e-9);
}
