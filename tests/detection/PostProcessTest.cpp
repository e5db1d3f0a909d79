// SPDX-License-Identifier: Apache-2.0
#include "detection/CodeDetectPostprocesCalculator.h"

#include "DetectorOutput.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <pthread.h>
#include <random>

using kxtest::DetectorOutput;

namespace {

// Runs the detector post-processing on hand-built buffers and checks the boxes, crops and regions
// it returns. DetectorOutput writes the cells, PostProcessFrame passes a copy of them to a new
// calculator, and Outputs collects the results, which SameData compares with areas of a
// PatternFrame. Other tests call the decoding, sorting, overlap and suppression steps directly.
// ReferenceSort is the plain recursive sort that the calculator's own sort must match, down to the
// order of ties.
constexpr int kInfo = 4;

// A frame whose pixels tell their position, so that crops can be checked against it.
cv::Mat PatternFrame(int cols, int rows)
{
	// The constructor takes rows before columns. One step right changes a value by 7 and one step
	// down by 13, modulo 256, so a crop that is off by one pixel in either direction no longer
	// matches.
	cv::Mat frame(rows, cols, CV_8UC1);
	for (int y = 0; y < rows; ++y)
		for (int x = 0; x < cols; ++x)
			frame.at<uchar>(y, x) = static_cast<uchar>((x * 7 + y * 13) & 0xff);
	return frame;
}

// The four lists that PostProcess fills. Entry i of boxes, crops and regions belongs to the same
// detection. A run without a result leaves old entries in place, so tests that count entries start
// with a fresh instance.
struct Outputs
{
	std::vector<cv::Rect_<int>> boxes, zoomBoxes;
	std::vector<cv::Mat> crops;
	std::vector<ImageResult> regions;
};

int PostProcessFrame(cv::Mat& frame, const DetectorOutput& out, Outputs& o, bool centreMode, bool others = false)
{
	// A new calculator for each call keeps runs independent. release() makes a new buffer each
	// time, so one DetectorOutput can be run repeatedly, as the garbage test does for both modes.
	CodeDetectPostprocesCalculator calc;
	return calc.PostProcess(frame, frame.cols, frame.rows, out.release(), o.boxes, o.zoomBoxes, o.crops, o.regions,
	                        centreMode, others);
}

bool SameData(const cv::Mat& a, const cv::Mat& b)
{
	// Size and type come first because comparing matrices of different shapes throws. countNonZero
	// takes a single channel, which the gray pattern frames satisfy.
	return a.size() == b.size() && a.type() == b.type() && cv::countNonZero(a != b) == 0;
}

// The sort exactly as the procedure states it, recursively.
int ReferenceSort(std::vector<float>& s, int left, int right, std::vector<int>& idx)
{
	// Ranges of one element or none end the recursion, including the case where right is left - 1.
	if (left >= right)
		return left;
	// Taking the pivot out leaves a hole at low. The two scans below fill it in turn from the
	// other end, and the hole moves with them.
	float pivot = s[left];
	int pivotIndex = idx[left];
	int low = left, high = right;
	while (low < high) {
		// A value equal to the pivot is stepped over and stays where it is. Using a strict
		// comparison here or in the other scan would change the order of ties.
		while (low < high && s[high] <= pivot)
			high--;
		s[low] = s[high];
		idx[low] = idx[high];
		while (low < high && s[low] >= pivot)
			low++;
		s[high] = s[low];
		idx[high] = idx[low];
	}
	// The scans have met, and the pivot goes into the last hole: larger or equal values are on its
	// left, smaller or equal ones on its right.
	s[low] = pivot;
	idx[low] = pivotIndex;
	ReferenceSort(s, left, low - 1, idx);
	ReferenceSort(s, low + 1, right, idx);
	// This is the pivot position of the outermost partition, not of the nested calls, and the sort
	// under test has to return the same.
	return low;
}

} // namespace

TEST(DecodeHead, CellOfHeadOneAtRowTwoColumnThree)
{
	DetectorOutput out;
	out.setCell(1, 2, 3, 10, 20, 30, 40, 1.0f);
	// The index is 28800 + (2 * 40 + 3) * 6 = 29298 for the cell, plus 4 for the score.
	EXPECT_FLOAT_EQ(out.values()[29298 + 4], 1.0f);

	CodeDetectPostprocesCalculator calc;
	std::vector<float> boxes, scores;
	std::vector<int> classIds;
	// The arguments after the pointer are rows, columns and stride. The cell centre is (3 * 16 +
	// 8, 2 * 16 + 8) = (56, 40), so x = 56 - 10 = 46, y = 40 - 20 = 20, width = 10 + 30 and height
	// = 20 + 40.
	ASSERT_EQ(calc.process(out.values().data() + 28800, 30, 40, 16, boxes, scores, classIds), 1);
	ASSERT_EQ(boxes.size(), 4u);
	EXPECT_FLOAT_EQ(boxes[0], 46.0f);
	EXPECT_FLOAT_EQ(boxes[1], 20.0f);
	EXPECT_FLOAT_EQ(boxes[2], 40.0f);
	EXPECT_FLOAT_EQ(boxes[3], 60.0f);
	// The score comes back as written, without being turned into a probability.
	EXPECT_EQ(scores, std::vector<float>{1.0f});
	EXPECT_EQ(classIds, std::vector<int>{0});
}

TEST(DecodeHead, ScoreThresholdIsInclusive)
{
	DetectorOutput out;
	out.setCell(0, 10, 10, 4, 4, 4, 4, -0.8473f);
	// The next float below the threshold, so this cell must be dropped.
	out.setCell(0, 20, 20, 4, 4, 4, 4, std::nextafter(-0.8473f, -1.0f));
	CodeDetectPostprocesCalculator calc;
	std::vector<float> boxes, scores;
	std::vector<int> classIds;
	ASSERT_EQ(calc.process(out.values().data(), 60, 80, 8, boxes, scores, classIds), 1);
	// An x of 80 shows that the kept cell is the one in column 10; column 20 would give 160.
	EXPECT_FLOAT_EQ(boxes[0], 8 * 10 + 4 - 4);
}

TEST(PostProcess, NothingAboveThreshold)
{
	// The capture has to exist before the run whose messages are checked.
	kxtest::LogCapture log;
	cv::Mat frame = PatternFrame(640, 480);
	DetectorOutput out;
	Outputs o;
	// An old entry shows that a failed run neither adds to the list nor clears it.
	o.boxes.push_back({1, 2, 3, 4});
	EXPECT_EQ(PostProcessFrame(frame, out, o, true), -1);
	EXPECT_TRUE(log.contains(kInfo, "no object detect"));
	EXPECT_TRUE(log.contains(kInfo, "validCount is: 0"));
	EXPECT_EQ(o.boxes.size(), 1u);
	EXPECT_TRUE(o.zoomBoxes.empty() && o.crops.empty() && o.regions.empty());
}

TEST(PostProcess, BadArgumentsStillReleaseTheBuffer)
{
	DetectorOutput out;
	// A valid detection is in the buffer, so the failure comes from the empty frame and the zero
	// sizes.
	out.addBox(100, 100, 40, 40, 2.0f);
	Outputs o;
	CodeDetectPostprocesCalculator calc;
	cv::Mat empty;
	EXPECT_EQ(calc.PostProcess(empty, 0, 0, out.release(), o.boxes, o.zoomBoxes, o.crops, o.regions, true), -1);
	EXPECT_EQ(calc.PostProcess(empty, 640, 480, nullptr, o.boxes, o.zoomBoxes, o.crops, o.regions, true), -1);
	EXPECT_TRUE(o.boxes.empty() && o.regions.empty());
}

TEST(PostProcess, CentralBoxWithItsCrops)
{
	cv::Mat frame = PatternFrame(640, 480);
	DetectorOutput out;
	// The results are cut to whole pixels. The quarter-pixel offsets keep small errors from the
	// logarithm and its inverse from pushing a value below a whole number, where 300 would become
	// 299.
	out.addBox(300.25f, 220.25f, 40.5f, 40.5f, 3.0f);
	Outputs o;
	ASSERT_EQ(PostProcessFrame(frame, out, o, true), 0);
	ASSERT_EQ(o.boxes.size(), 1u);
	EXPECT_EQ(o.boxes[0], cv::Rect(300, 220, 40, 40));
	EXPECT_EQ(o.zoomBoxes, o.boxes);
	ASSERT_EQ(o.crops.size(), 1u);
	EXPECT_TRUE(SameData(o.crops[0], frame(cv::Rect(300, 220, 40, 40))));

	ASSERT_EQ(o.regions.size(), 1u);
	const ImageResult& r = o.regions[0];
	EXPECT_EQ(r.boxX, 300);
	EXPECT_EQ(r.boxY, 220);
	EXPECT_EQ(r.boxWidth, 40);
	EXPECT_EQ(r.boxHeight, 40);
	// The region is 1.5 times the box about the same centre: 40.5 grows to 60.75, and x moves left
	// by 10.125 to 290.125. Both are then truncated.
	EXPECT_EQ(r.cropX, 290);
	EXPECT_EQ(r.cropY, 210);
	EXPECT_EQ(r.cropWidth, 60);
	EXPECT_EQ(r.cropHeight, 60);
	EXPECT_TRUE(SameData(r.image, frame(cv::Rect(290, 210, 60, 60))));
	EXPECT_FLOAT_EQ(r.scaleX, 1.0f);
	EXPECT_FLOAT_EQ(r.qrInfo.scaleY, 1.0f);

	// Deep copies: the frame may change afterwards.
	frame.setTo(0);
	EXPECT_NE(cv::countNonZero(o.crops[0]), 0);
	EXPECT_NE(cv::countNonZero(r.image), 0);
}

TEST(Nms, BoxesUnderOnePixelApartAreSuppressed)
{
	CodeDetectPostprocesCalculator calc;
	struct Case
	{
		float gap;
		bool suppressed;
	};
	// Edges count as inclusive pixels, so the shared extent is 1 minus the gap on each axis. A gap
	// of 0.99 leaves 0.01 x 0.01, still above the threshold of 0; at 1.5 the extent is negative
	// and nothing is shared.
	for (Case c : {Case{0.5f, true}, Case{0.99f, true}, Case{1.5f, false}, Case{5.0f, false}}) {
		// Second box starts c.gap right of and below the first box's far corner.
		std::vector<float> boxes{10, 10, 20, 20, 30 + c.gap, 30 + c.gap, 20, 20};
		std::vector<int> order{0, 1};
		calc.nms(2, boxes, {0, 0}, order, 0, 0.0f);
		// Suppression overwrites the entry in the order list with -1; the list keeps its length.
		EXPECT_EQ(order[1] == -1, c.suppressed) << "gap " << c.gap;
		EXPECT_EQ(order[0], 0);
	}
}

TEST(Nms, LowerScoredBoxGoesThroughPostProcess)
{
	cv::Mat frame = PatternFrame(640, 480);
	DetectorOutput out;
	// This box ends at 240.5 and the next starts at 241. The next one has the higher score, so
	// this one goes, although it was written first.
	out.addBox(200.25f, 200.25f, 40.25f, 40.25f, 1.0f);
	out.addBox(241.0f, 200.25f, 40.25f, 40.25f, 2.0f); // 0.5 px right of the first box
	out.addBox(400.25f, 200.25f, 40.25f, 40.25f, 0.5f);
	Outputs o;
	// Centre mode is off so that both remaining boxes come back, highest score first.
	ASSERT_EQ(PostProcessFrame(frame, out, o, false), 0);
	ASSERT_EQ(o.boxes.size(), 2u);
	EXPECT_EQ(o.boxes[0], cv::Rect(241, 200, 40, 40));
	EXPECT_EQ(o.boxes[1], cv::Rect(400, 200, 40, 40));
	EXPECT_EQ(o.crops.size(), 2u);
	EXPECT_EQ(o.regions[1].boxX, 400);
}

TEST(Overlap, CornerForm)
{
	CodeDetectPostprocesCalculator calc;
	// Inclusive pixels: 11 x 11 each, 1 x 11 shared.
	EXPECT_FLOAT_EQ(calc.CalculateOverlap(0, 0, 10, 10, 10, 0, 20, 10), 11.0f / (121 + 121 - 11));
	// The shared width is 10 - 12 + 1 = -1, which must count as zero and not give a negative area.
	EXPECT_FLOAT_EQ(calc.CalculateOverlap(0, 0, 10, 10, 12, 0, 20, 10), 0.0f);
	EXPECT_FLOAT_EQ(calc.CalculateOverlap(0, 0, 10, 10, 0, 0, 10, 10), 1.0f);
}

TEST(QuickSort, MatchesTheRecursiveProcedureOnTies)
{
	CodeDetectPostprocesCalculator calc;
	// A fixed seed makes a failing trial repeatable.
	std::mt19937 rng(7);
	for (int trial = 0; trial < 200; ++trial) {
		int n = 1 + int(rng() % 300);
		std::vector<float> scores(n);
		// Drawing from only 4 or 50 different values forces many ties in up to 300 scores.
		for (float& s : scores)
			s = float(rng() % (trial % 2 ? 4 : 50));
		std::vector<int> order(n);
		std::iota(order.begin(), order.end(), 0);
		// Copies are taken before the call because the sort works in place.
		std::vector<float> refScores = scores;
		std::vector<int> refOrder = order;
		int p = calc.quickSortIndiceInverse(scores, 0, n - 1, order);
		int refP = ReferenceSort(refScores, 0, n - 1, refOrder);
		// Comparing the indices, and not just the scores, shows how ties were placed. That order
		// matters to nms, which is handed this list.
		ASSERT_EQ(order, refOrder) << "trial " << trial;
		ASSERT_EQ(scores, refScores);
		ASSERT_EQ(p, refP);
		// Reading backwards in ascending order means the scores descend.
		ASSERT_TRUE(std::is_sorted(scores.rbegin(), scores.rend()));
	}
}

TEST(QuickSort, EqualScoresOrder)
{
	CodeDetectPostprocesCalculator calc;
	std::vector<float> scores{1, 2, 1, 2, 1};
	std::vector<int> order{0, 1, 2, 3, 4};
	// The first pivot is the 1 at index 0. From the right, the 2 at index 3 is the first larger
	// value and moves to the front; the left scan then runs up to the hole at 3, where the pivot
	// lands. That gives 3, 1, 2, 0, 4, and the later partitions move nothing.
	calc.quickSortIndiceInverse(scores, 0, 4, order);
	EXPECT_EQ(order, (std::vector<int>{3, 1, 2, 0, 4}));
}

// Equal scores make every partition one-sided; followed recursively they would nest once per
// candidate. Run on a small stack, as a caller's thread on the phone may have.
TEST(QuickSort, AllEqualScoresNeedLittleStack)
{
	// Bundles both vectors, since a thread function receives a single pointer.
	struct Job
	{
		std::vector<float> scores = std::vector<float>(20000, 0.5f);
		std::vector<int> order = std::vector<int>(20000);
	} job;
	std::iota(job.order.begin(), job.order.end(), 0);
	pthread_attr_t attr;
	pthread_attr_init(&attr);
	// Spread over 20000 nested calls, 262144 bytes would leave about 13 bytes for each, too little
	// for any real stack frame.
	pthread_attr_setstacksize(&attr, 256 * 1024);
	pthread_t thread;
	// The lambda captures nothing, so it converts to the plain function pointer that
	// pthread_create takes.
	auto run = [](void* p) -> void* {
		Job& j = *static_cast<Job*>(p);
		CodeDetectPostprocesCalculator().quickSortIndiceInverse(j.scores, 0, int(j.scores.size()) - 1, j.order);
		return nullptr;
	};
	ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
	// The job lives on this stack and the thread writes to it, so the join must come before the
	// results are read.
	pthread_join(thread, nullptr);
	pthread_attr_destroy(&attr);
	// With equal scores the right scan runs straight down to the pivot and nothing moves.
	std::vector<int> identity(job.order.size());
	std::iota(identity.begin(), identity.end(), 0);
	EXPECT_EQ(job.order, identity);
}

TEST(CentreMode, CentralBoxAtTheBorderBlocksFartherBoxes)
{
	cv::Mat frame = PatternFrame(640, 480);
	struct Case
	{
		float centralScore, fartherScore;
		int result;
	};
	// The central box reaches within 8 pixels of the top edge.
	for (Case c : {Case{2.0f, 1.0f, -1}, Case{1.0f, 2.0f, 0}}) {
		DetectorOutput out;
		// Its centre is about (320, 240), the middle of the frame, and it starts at y = 4.25.
		out.addBox(200.25f, 4.25f, 240.25f, 471.5f, c.centralScore, 2);
		out.addBox(50.25f, 50.25f, 40.25f, 40.25f, c.fartherScore, 0);
		Outputs o;
		// Score order decides the outcome. With the central box scored higher the run returns
		// nothing; with the farther box scored higher, that box is returned and the central one
		// does not displace it.
		EXPECT_EQ(PostProcessFrame(frame, out, o, true), c.result);
		if (c.result == 0) {
			ASSERT_EQ(o.boxes.size(), 1u);
			EXPECT_EQ(o.boxes[0], cv::Rect(50, 50, 40, 40));
			EXPECT_EQ(o.regions[0].boxX, 50);
		} else {
			EXPECT_TRUE(o.boxes.empty() && o.crops.empty() && o.regions.empty());
		}
	}
}

TEST(CentreMode, BorderBoxOutsideCentreModeIsDroppedAlone)
{
	cv::Mat frame = PatternFrame(640, 480);
	DetectorOutput out;
	// The same central box as in the test above, again with the higher score. Here it only removes
	// itself.
	out.addBox(200.25f, 4.25f, 240.25f, 471.5f, 2.0f, 2);
	out.addBox(50.25f, 50.25f, 40.25f, 40.25f, 1.0f, 0);
	Outputs o;
	ASSERT_EQ(PostProcessFrame(frame, out, o, false), 0);
	ASSERT_EQ(o.boxes.size(), 1u);
	EXPECT_EQ(o.boxes[0], cv::Rect(50, 50, 40, 40));
}

TEST(CentreMode, EqualDistancesChooseTheLaterBox)
{
	cv::Mat frame = PatternFrame(640, 480);
	DetectorOutput out;
	out.addBox(100.25f, 220.25f, 40.25f, 40.25f, 2.0f); // centre (120, 240)
	out.addBox(500.25f, 220.25f, 40.25f, 40.25f, 1.0f); // centre (520, 240)
	out.addBox(310.25f, 20.25f, 20.25f, 20.25f, 0.5f);  // centre (320, 30): farther
	Outputs o;
	// In whole pixels both centres are 200 from the middle, and the later, lower-scored box wins
	// the tie. With fractions kept it would be 199.625 against 200.375, and the first would win.
	ASSERT_EQ(PostProcessFrame(frame, out, o, true), 0);
	ASSERT_EQ(o.boxes.size(), 1u);
	EXPECT_EQ(o.boxes[0], cv::Rect(500, 220, 40, 40));
	ASSERT_EQ(o.regions.size(), 1u);
	EXPECT_EQ(o.regions[0].boxX, 500);
	EXPECT_EQ(o.regions[0].cropX, 490);
	EXPECT_TRUE(SameData(o.crops[0], frame(cv::Rect(500, 220, 40, 40))));
}

// Every mode: the region centre mode picks comes first, exactly as centre mode gives it, then every
// other kept box in score order; the zoom goes by the first alone.
TEST(EveryMode, CentralRegionFirstThenTheOthersByScore)
{
	cv::Mat frame = PatternFrame(640, 480);
	// Builds the same detections for each run, so differences come only from the two mode flags.
	auto output = [] {
		DetectorOutput out;
		out.addBox(100.25f, 220.25f, 40.25f, 40.25f, 2.0f); // centre (120, 240)
		out.addBox(300.25f, 200.25f, 40.25f, 40.25f, 0.5f); // centre (320, 220): the central one
		out.addBox(200.25f, 4.25f, 40.25f, 40.25f, 3.0f);   // at the border: dropped
		out.addBox(500.25f, 400.25f, 60.25f, 40.25f, 1.0f); // centre (530, 420)
		return out;
	};
	Outputs centre, every;
	ASSERT_EQ(PostProcessFrame(frame, output(), centre, true), 0);
	ASSERT_EQ(PostProcessFrame(frame, output(), every, true, true), 0);
	ASSERT_EQ(centre.boxes.size(), 1u);
	ASSERT_EQ(every.boxes.size(), 3u);
	// The central box has the lowest score of the three kept, so by score alone it would come
	// last.
	EXPECT_EQ(every.boxes[0], centre.boxes[0]);
	EXPECT_EQ(every.boxes[0], cv::Rect(300, 200, 40, 40));
	EXPECT_EQ(every.boxes[1], cv::Rect(100, 220, 40, 40));
	EXPECT_EQ(every.boxes[2], cv::Rect(500, 400, 60, 40));
	EXPECT_EQ(every.zoomBoxes, centre.zoomBoxes);
	ASSERT_EQ(every.regions.size(), 3u);
	ASSERT_EQ(every.crops.size(), 3u);
	EXPECT_EQ(every.regions[0].cropX, centre.regions[0].cropX);
	EXPECT_EQ(every.regions[0].cropY, centre.regions[0].cropY);
	EXPECT_TRUE(SameData(every.regions[0].image, centre.regions[0].image));
	EXPECT_TRUE(SameData(every.crops[0], centre.crops[0]));
	// Checks that the lists stay aligned after the central entry has been put first.
	for (size_t i = 0; i < every.boxes.size(); ++i) {
		EXPECT_EQ(every.regions[i].boxX, every.boxes[i].x) << i;
		EXPECT_TRUE(SameData(every.crops[i], frame(every.boxes[i]))) << i;
	}
	// Without centre mode the flag changes nothing.
	Outputs all, allOthers;
	ASSERT_EQ(PostProcessFrame(frame, output(), all, false), 0);
	ASSERT_EQ(PostProcessFrame(frame, output(), allOthers, false, true), 0);
	EXPECT_EQ(all.boxes, allOthers.boxes);
}

TEST(Enlarge, CutAtTheFrameEdgeAndMadeEven)
{
	cv::Mat frame = PatternFrame(640, 480);
	struct Case
	{
		float x, y, w, h;
		int cropX, cropY, cropW, cropH;
	};
	// A quarter of the size is added on each side: 589.25 - 42 / 4 = 578.75, with a width of 1.5 x
	// 42 = 63. The boxes themselves stay more than 8 pixels inside the frame, so the border rule
	// does not drop them.
	const Case cases[] = {
		// 578.75 + 63 passes 640: cut to 61.25, odd, so 60.25.
		{589.25f, 100.25f, 42, 40.25f, 578, 90, 60, 60},
		// Bottom edge: 418.625 + 63.75 passes 480: cut to 61.375, odd, so 60.375.
		{100.25f, 429.25f, 40.25f, 42.5f, 90, 418, 60, 60},
		// Inside the frame: 1.5 x 41 = 61.5 is odd and becomes 60.5.
		{300.5f, 200.5f, 41, 41, 290, 190, 60, 60},
	};
	for (const Case& c : cases) {
		DetectorOutput out;
		out.addBox(c.x, c.y, c.w, c.h, 1.0f);
		Outputs o;
		ASSERT_EQ(PostProcessFrame(frame, out, o, true), 0) << c.x << "," << c.y;
		const ImageResult& r = o.regions[0];
		EXPECT_EQ(r.cropX, c.cropX);
		EXPECT_EQ(r.cropY, c.cropY);
		EXPECT_EQ(r.cropWidth, c.cropW);
		EXPECT_EQ(r.cropHeight, c.cropH);
		EXPECT_TRUE(SameData(r.image, frame(cv::Rect(c.cropX, c.cropY, c.cropW, c.cropH))));
	}
}

TEST(Enlarge, OnePixelWideBoxYieldsNoRegion)
{
	cv::Mat frame = PatternFrame(640, 480);
	for (bool centre : {true, false}) {
		DetectorOutput out;
		// The width grows to 1.8, whose whole part 1 is odd, so one is taken off. The remaining
		// 0.8 truncates to 0, which leaves no region, and the box is not reported either.
		out.setCell(0, 30, 40, 0.6f, 20, 0.6f, 20, 1.0f); // 1.2 x 40 at (323.4, 224)
		Outputs o;
		EXPECT_EQ(PostProcessFrame(frame, out, o, centre), -1);
		EXPECT_TRUE(o.boxes.empty() && o.crops.empty() && o.regions.empty());
	}
}

TEST(Mapping, FullHdFrameScalesByThree)
{
	cv::Mat frame = PatternFrame(1920, 1080);
	DetectorOutput out;
	out.addBox(100.25f, 100.25f, 40.25f, 20.25f, 1.0f);
	Outputs o;
	// Both axes use 1920 / 640 = 3, not 1080 / 480 = 2.25 for y. So y = 100.25 becomes 300.75 and
	// is cut to 300, with no offset added.
	ASSERT_EQ(PostProcessFrame(frame, out, o, true), 0);
	EXPECT_EQ(o.boxes[0], cv::Rect(300, 300, 120, 60));
	EXPECT_EQ(o.regions[0].cropX, 270);
	EXPECT_EQ(o.regions[0].cropY, 285);
	// 40.25 x 3 x 1.5 = 181.125; the whole part 181 is odd, so the width becomes 180.
	EXPECT_EQ(o.regions[0].cropWidth, 180);
	EXPECT_EQ(o.regions[0].cropHeight, 90);
}

TEST(Selection, OnlyTheFirstThousandPositions)
{
	kxtest::LogCapture log;
	cv::Mat frame = PatternFrame(640, 480);
	DetectorOutput out;
	// Scores fall by 0.001 per box, from 5.0 down to 4.0, so the box cut off by the limit is the
	// last one placed. Row and column 0 are left out because a box there would start at pixel 3,
	// too near the border.
	int placed = 0;
	// 2 x 2 boxes on interior cells of head 0, 8 pixels apart: none suppresses another.
	for (int r = 1; r < 59 && placed < 1001; ++r)
		for (int c = 1; c < 79 && placed < 1001; ++c, ++placed)
			out.setCell(0, r, c, 1, 1, 1, 1, 5.0f - placed * 0.001f);
	Outputs o;
	ASSERT_EQ(PostProcessFrame(frame, out, o, false), 0);
	// The logged validCount0 still counts all 1001, so it is taken before the cut.
	EXPECT_EQ(o.boxes.size(), 1000u);
	EXPECT_EQ(o.regions.size(), 1000u);
	EXPECT_EQ(o.boxes.front(), cv::Rect(11, 11, 2, 2));
	EXPECT_TRUE(log.contains(kInfo, "the num of qrcode is 1000"));
	EXPECT_TRUE(log.contains(kInfo, "validCount0 is 1001"));
}

TEST(PostProcess, GarbageOutputDoesNotCrash)
{
	cv::Mat frame = PatternFrame(640, 480);
	std::mt19937 rng(3);
	// Edge distances are decoded with an exponential: 88 stays just within the float range, 1e30
	// overflows to infinity, and NaN makes ordered comparisons false.
	const float oddValues[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 88.0f, -88.0f, 0.0f};
	for (int trial = 0; trial < 20; ++trial) {
		DetectorOutput out;
		// About one value in four is odd, scores included; the rest lie between -10 and 10.
		for (float& v : out.values())
			v = rng() % 4 == 0 ? oddValues[rng() % 8] : float(int(rng() % 2001) - 1000) / 100.0f;
		for (bool centre : {true, false}) {
			Outputs o;
			int result = PostProcessFrame(frame, out, o, centre);
			// Success and a non-empty box list must go together.
			EXPECT_EQ(result == 0, !o.boxes.empty());
			for (size_t i = 0; i < o.regions.size(); ++i) {
				const cv::Rect box = o.boxes[i];
				// A box equal to its own intersection with the frame lies fully inside it.
				EXPECT_TRUE((box & cv::Rect(0, 0, 640, 480)) == box);
				EXPECT_FALSE(o.regions[i].image.empty());
			}
		}
	}
}
