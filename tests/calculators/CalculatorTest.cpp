// SPDX-License-Identifier: Apache-2.0
#include "support/EngineFixture.h"

#include "calculators/CodeClassityCalculator.h"
#include "calculators/GraphClassityCalculator.h"
#include "calculators/ImageResolutionInferenceCalculator.h"

#include <gtest/gtest.h>

using namespace kxtest;
using noMediapipe::ImageResolutionInferenceCalculator;

// Checks the engine's classifying and enlarging steps, from plain helper functions up to calls
// that reach the networks. The first two tests run tables of inputs through functions that need no
// network. The Engine tests arrange the adapter first, with SetOutput or FailRun where a test
// needs them, then call a calculator and look at what it returns, at the NNModelRun calls the
// adapter recorded and at the log. A failed run has to end in an empty result and a message at
// level 6.
TEST(Calculators, ArgMaxPrefersTheLowestIndexOfEqualScores)
{
	struct Case
	{
		std::vector<float> scores;
		int expected;
	};
	// The row of negative scores guards against a search that starts from a best value of 0: its
	// largest score, -4, stands at 1 and 3, and 1 must win.
	const Case cases[] = {{{0.2f, 0.2f, 0.1f, 0.1f, 0.1f, 0.1f}, 0},
	                      {{0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.5f}, 5},
	                      {{0.1f, 0.3f, 0.3f, 0.2f, 0.1f, 0.1f}, 1},
	                      {{-5.f, -4.f, -9.f, -4.f, -6.f, -7.f}, 1},
	                      {{0.3f, 0.3f}, 0},
	                      {{0.2f, 0.8f}, 1}};
	for (const auto& c : cases)
		EXPECT_EQ(noMediapipe::ArgMax(c.scores.data(), static_cast<int>(c.scores.size())), c.expected);
}

TEST(Calculators, SuperResolutionSizeRule)
{
	struct Case
	{
		int cols, rows, minSize;
	};
	// The expected values are two thirds of the longer side, rounded down: 143 gives 286 / 3 = 95,
	// 300 gives 200 and 1 gives 0. Which side is the longer one makes no difference.
	const Case cases[] = {{143, 143, 95}, {144, 10, 96}, {40, 300, 200}, {1, 1, 0}, {0, 0, 0}, {96, 144, 96}};
	for (const auto& c : cases)
		EXPECT_EQ(ImageResolutionInferenceCalculator::MinSize(c.cols, c.rows), c.minSize) << c.cols << "x" << c.rows;
}

TEST_F(Engine, SuperResolutionEnlargesSmallRegionsOnly)
{
	std::vector<ImageResult> regions(4);
	regions[0].image = cv::Mat(143, 143, CV_8UC1, cv::Scalar(90));
	// cv::Mat takes rows first, so this region is 144 wide and 10 high. Its minSize is 96, one
	// more than the 95 of the first region, and that already keeps it at its own size.
	regions[1].image = cv::Mat(10, 144, CV_8UC1, cv::Scalar(90));
	regions[2].image = cv::Mat(300, 40, CV_8UC1, cv::Scalar(90));
	// regions[3] has an empty image, as a box under two pixels wide leaves it: passed on as it is.
	auto out = ImageResolutionInferenceCalculator().ImageResolution(regions);
	ASSERT_EQ(out.size(), 4u);
	EXPECT_EQ(out[0].image.size(), cv::Size(192, 192));
	EXPECT_TRUE(out[0].superResolved);
	EXPECT_EQ(out[0].decodeWidth, 192);
	EXPECT_EQ(out[1].decodeWidth, 144);
	EXPECT_EQ(out[1].decodeHeight, 10);
	EXPECT_FALSE(out[1].superResolved);
	EXPECT_EQ(out[2].decodeWidth, 40);
	EXPECT_EQ(out[2].decodeHeight, 300);
	EXPECT_TRUE(out[3].image.empty());
	EXPECT_EQ(out[3].decodeWidth, 0);
	EXPECT_TRUE(regions[0].superResolved); // the argument is updated as well
	// One run for four regions: those left alone, and the empty one, must not cost a network call.
	EXPECT_EQ(adapter::CallCount("NNModelRun"), 1);
	EXPECT_TRUE(log.contains(4, "minSize is 95"));
}

TEST_F(Engine, SuperResolutionFailureEndsTheStep)
{
	adapter::FailRun("superResolution");
	std::vector<ImageResult> regions(1);
	// 50 x 50 has a minSize of 33, small enough to need the network, so the armed failure is
	// really met.
	regions[0].image = cv::Mat(50, 50, CV_8UC1, cv::Scalar(90));
	EXPECT_TRUE(ImageResolutionInferenceCalculator().ImageResolution(regions).empty());
	EXPECT_TRUE(log.contains(6, "ImageResolutionBase error"));
}

TEST_F(Engine, CodeClassifierReadsTheUnitsScores)
{
	adapter::SetOutput("codeClassity", 0, ClassBytes(2));
	// Two very different shapes, to show that each crop gets its own class, in one list.
	std::vector<cv::Mat> crops = {cv::Mat(1, 1, CV_8UC1, cv::Scalar(3)), cv::Mat(200, 50, CV_8UC1, cv::Scalar(3))};
	auto classes = noMediapipe::CodeClassityCalculator().InferenceProcess(crops);
	EXPECT_EQ(classes, (std::vector<int>{2, 2}));
	EXPECT_TRUE(log.contains(4, "CodeClassity successful"));

	// Tried before the failure below is armed, so this empty result can only come from the empty
	// list.
	EXPECT_TRUE(noMediapipe::CodeClassityCalculator().InferenceProcess({}).empty());
	EXPECT_TRUE(log.contains(6, "CodeClassityCalculator input IMAGE is empty"));

	adapter::FailRun("codeClassity");
	EXPECT_TRUE(noMediapipe::CodeClassityCalculator().InferenceProcess(crops).empty());
	EXPECT_TRUE(log.contains(6, "CodeClassityCalculator error"));
}

TEST_F(Engine, ClassifierInputsAreScaledToOne)
{
	// 255 is the top of the byte range and a flat crop stays flat when resized, so every input
	// value should be 255 / 255 = 1.
	cv::Mat crop(48, 48, CV_8UC1, cv::Scalar(255));
	cv::Mat input = noMediapipe::CodeClassityCalculator().regularImgs(crop, 96, 96, 1);
	ASSERT_EQ(input.size(), cv::Size(96, 96));
	ASSERT_EQ(input.type(), CV_32FC1);
	EXPECT_FLOAT_EQ(input.at<float>(0, 0), 1.0f);
	EXPECT_FLOAT_EQ(input.at<float>(95, 95), 1.0f);

	// The network sees value x 255 as bytes: 1.0 becomes 255.
	std::vector<cv::Mat> crops = {crop};
	noMediapipe::CodeClassityCalculator().InferenceProcess(crops);
	auto runs = adapter::Calls("NNModelRun");
	ASSERT_EQ(runs.size(), 1u);
	ASSERT_EQ(runs[0].inputBytes.size(), 96u * 96u);
	EXPECT_EQ(runs[0].inputBytes[0], 255);
}

TEST_F(Engine, TestEntriesReportEmptyInputs)
{
	// Starts with a class no call here should return, so that {0} below proves the old content was
	// replaced and not added to.
	std::vector<int> classes = {9};
	EXPECT_EQ(TestCodeClassity({}, classes), 0);
	EXPECT_TRUE(log.contains(6, "sourceImage is empty!"));
	EXPECT_EQ(TestCodeClassity({cv::Mat(20, 20, CV_8UC1, cv::Scalar(0))}, classes), 1);
	EXPECT_EQ(classes, std::vector<int>{0});

	cv::Mat empty;
	EXPECT_EQ(TestGraphClassity(empty), 0);
	cv::Mat picture(30, 30, CV_8UC1, cv::Scalar(0));
	EXPECT_EQ(TestGraphClassity(picture), 1);

	std::vector<ImageResult> none;
	std::vector<cv::Mat> images;
	EXPECT_EQ(ImageResolutionTest().ImageResolutionTestUnit(none, images), 0);
	EXPECT_TRUE(log.contains(6, "inputImage is empty!"));
	std::vector<ImageResult> one(1);
	// 60 x 60 has a minSize of 40, so the region is enlarged and comes back in images at 192 x
	// 192.
	one[0].image = cv::Mat(60, 60, CV_8UC1, cv::Scalar(0));
	EXPECT_EQ(ImageResolutionTest().ImageResolutionTestUnit(one, images), 1);
	ASSERT_EQ(images.size(), 1u);
	EXPECT_EQ(images[0].size(), cv::Size(192, 192));
}
