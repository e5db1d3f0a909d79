// SPDX-License-Identifier: Apache-2.0
#pragma once

// The detector at other scales than the whole frame's: on areas of the frame (tiles, or the inside
// of a box), each scaled to fill the detector's input, and one suppression over what all the passes
// found.

#include "detection/CodeDetectPostprocesCalculator.h"

#include <opencv2/core.hpp>

#include <vector>

namespace kx {

// The detector on area of the frame, scaled to fit its input (an area taller than wide turned a
// quarter first, so that it fills the landscape input). Appends the cells scoring at least minScore
// in frame pixels, but not those within innerEdge input pixels of a side of area that lies inside
// the frame: the overlapping neighbour sees that code whole. False when the detector did not run
// (or the frame was cancelled).
bool DetectArea(const cv::Mat& frame, const cv::Rect& area, float minScore, float innerEdge,
                std::vector<Candidate>& out);

// The scale (input pixels per frame pixel) at which the detector sees area whole.
float AreaScale(const cv::Rect& area);

// Areas of the detector's input shape at scale, turned as bounds is (taller than wide: turned a
// quarter), spread evenly over bounds with neighbours sharing at least overlap of an area. Empty
// when one area at that scale holds bounds whole.
std::vector<cv::Rect> TileAreas(const cv::Rect& bounds, float scale, float overlap);

// The cells scoring at least minScore, best first, without those overlapping a better kept one by
// more than iou (intersection over union).
std::vector<Candidate> Suppress(std::vector<Candidate> cells, float iou, float minScore);

} // namespace kx
