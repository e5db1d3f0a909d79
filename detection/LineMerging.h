// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "detection/Line.h"

#include <vector>

// Two segments are similar when their directions differ by less than angle, one's midpoint
// lies closer than distance to the other's line, and some pair of endpoints is closer than gap.
bool isTwoLinesSimilar(const Line& line0, const Line& line1, const double& angle, const double& distance,
                       const double& gap);

// Fuses a cluster of similar segments into one along the first segment's line, using the
// projections that fall inside a height x width image.
Line mergeSimilarLines(const std::vector<Line>& lines, int height, int width);

// Clusters the segments of one edge group and fuses each cluster.
std::vector<Line> mergeLines(const std::vector<Line>& lines, int height, int width);
