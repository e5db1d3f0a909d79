// SPDX-License-Identifier: Apache-2.0
#pragma once

// Renders the frames of a clip at any zoom, with the ground truth of each.

#include "bench/kxsim/Scene.h"
#include "bench/kxsim/Surface.h"

#include <opencv2/core.hpp>

#include <array>
#include <vector>

namespace kxsim {

struct FrameTruth
{
	int segment = 0;
	std::array<cv::Point2f, 4> corners{}; // the symbol's, frame pixels, as Surface orders them
	bool inView = false;                  // every corner inside the frame
	double sidePixels = 0;                // mean length of its four sides
	double gain = 0;
	double motionPixels = 0; // blur length of the image's travel in the exposure
};

struct Frame
{
	cv::Mat gray; // CV_8UC1, kFrameWidth x kFrameHeight
	FrameTruth truth;
	double zoom = 1;
};

// Whether all four corners lie inside a frame of the given size.
bool InView(const std::array<cv::Point2f, 4>& corners, cv::Size frame);

// The ground truth of frame `index` of a clip at a zoom, without drawing it.
FrameTruth TruthOf(const Clip& clip, int index, double zoom);

class ClipRenderer
{
public:
	explicit ClipRenderer(const Clip& clip);
	// Frame `index` of the clip seen with the digital zoom `zoom` (1 or more) about the centre.
	Frame render(int index, double zoom) const;
	const Clip& clip() const { return clip_; }

private:
	const Clip& clip_;
	std::vector<Surface> surfaces_; // one per segment
};

// The signal level of white paper at t seconds into the segment (light changes step down and up,
// the exposure following with a short lag).
double GainAt(const Segment& segment, double t);

} // namespace kxsim
