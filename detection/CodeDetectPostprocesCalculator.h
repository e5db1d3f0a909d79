// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
// Turns the detector's raw output into code regions of the frame, recommends a camera zoom
// and rectifies skewed QR regions.

#include "foundation/records.h"

#include <opencv2/core.hpp>

#include <vector>

class KX_EXPORT CodeDetectPostprocesCalculator
{
public:
	// Decodes the three heads of output (37,800 floats from new[], released here on every
	// path), suppresses overlaps and crops the kept boxes of the frame; in centre mode only
	// the most central box, and with othersAfterCentre every other kept box after it (the zoom
	// boxes keep the central one alone). Returns 0 when boxes received at least one box, else -1.
	// evidence, when given, receives the candidates and the best score of any cell.
	int PostProcess(cv::Mat& frame, int cols, int rows, float* output, std::vector<cv::Rect_<int>>& boxes,
	                std::vector<cv::Rect_<int>>& zoomBoxes, std::vector<cv::Mat>& crops,
	                std::vector<ImageResult>& regions, bool centreMode, bool othersAfterCentre = false,
	                DetectionEvidence* evidence = nullptr);

	// Appends the confident cells of one head as x, y, width, height; returns how many.
	int process(float* input, int gridRows, int gridCols, int stride, std::vector<float>& boxes,
	            std::vector<float>& scores, std::vector<int>& classIds);

	// Sorts input[left..right] descending, moving indices alike; returns the pivot's place.
	int quickSortIndiceInverse(std::vector<float>& input, int left, int right, std::vector<int>& indices);

	// Sets order entries of boxes overlapping a better box of category filterId to -1.
	int nms(int validCount, std::vector<float>& outputLocations, std::vector<int> classIds, std::vector<int>& order,
	        int filterId, float threshold);

	// Intersection over union with inclusive pixel edges.
	float CalculateOverlap(float xmin0, float ymin0, float xmax0, float ymax0, float xmin1, float ymin1, float xmax1,
	                       float ymax1);

	// The strongest of 20 zoom levels that keeps every box inside margins and small enough.
	int zoomCalculate(int cols, int rows, std::vector<cv::Rect_<int>>& boxes, const QRRatioInfo& ratio,
	                  ZoomInfoResult& zoom, bool& flag);

	// Replaces the image of each markedly non-square QR region by its rectified square.
	int warpQRProcess(cv::Mat& frame, const std::vector<cv::Rect_<int>>& boxes, WarpInfo& warp,
	                  std::vector<QRInformation>& infos, std::vector<ImageResult>& regions);
};

namespace kx {

// A cell of the detector's output: its box in the pixels of the picture it saw, and its score (the
// network's logit).
struct Candidate
{
	cv::Rect2f box;
	float score = 0.0f;
};

// The cells of the three heads of output scoring at least minScore (a logit), in the pixels of the
// picture the input was scaled from by scale (input pixels per picture pixel). output stays the
// caller's.
void CellsOf(const float* output, float minScore, float scale, std::vector<Candidate>& out);

// The regions of boxes already in frame pixels, in their order, as post-processing makes them (the
// tight crop, the enlarged one, their places); boxes nearer a frame edge than border are left out.
// Returns the indices of the boxes that became regions.
std::vector<size_t> AppendRegions(const cv::Mat& frame, const std::vector<cv::Rect2f>& found, float border,
                                  std::vector<cv::Rect_<int>>& boxes, std::vector<cv::Mat>& crops,
                                  std::vector<ImageResult>& regions);

} // namespace kx

// qsort comparator on floats; values less than 1 apart compare equal.
int compare(const void* a, const void* b);
