// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "detection/Line.h"

#include <opencv2/core.hpp>

#include <vector>

// Probabilistic Hough segments of a single-channel 8-bit image, oriented left to right or
// top to bottom, longest first. Any other image gives no segments.
std::vector<Line> extractLineFromHough(const cv::Mat& image);

// Appends the four edge groups (top, bottom, left, right) and sorts the segments into them by
// their side of the centre; endpoints are reoriented in place.
void classifyLinesByDirection(std::vector<Line>& lines, std::vector<std::vector<Line>>& groups, double centreX,
                              double centreY);
