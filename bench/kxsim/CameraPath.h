// SPDX-License-Identifier: Apache-2.0
#pragma once

// Where the hand-held camera is at any moment of a segment. The surface is the plane z = 0 in
// metres, the code's centre at its origin, x to the right and y down as printed; the camera
// stands on the side z < 0 and looks at a point on the plane.

#include "bench/kxsim/Scene.h"

#include <opencv2/core.hpp>

namespace kxsim {

struct Pose
{
	cv::Matx33d rotation; // world to camera: x right, y down, z along the view
	cv::Vec3d position;   // metres
	double distance;      // from the camera to the point it aims at, as the path sets it
	double focusDistance; // where the lens is focused (autofocus lags behind the hand)
};

// The pose at t seconds after the segment's first frame.
Pose CameraPose(const Segment& segment, double t);

// The segment's length in seconds.
double SegmentSeconds(const Segment& segment);

} // namespace kxsim
