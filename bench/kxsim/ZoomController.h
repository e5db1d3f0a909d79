// SPDX-License-Identifier: Apache-2.0
#pragma once

// A camera app's digital zoom driven by the engine's zoomRatio. The engine sees only the frame,
// so its ratio is relative to the zoom that frame was taken with; the app asks for that zoom
// times the ratio, within its limits, and moves there smoothly. The engine's ratio is never
// below 1, so when the code is lost for a while the app zooms back out to look for it.

#include <deque>

namespace kxsim {

struct ZoomSettings
{
	double minZoom = 1.0;
	double maxZoom = 4.0;
	double timeConstantS = 0.2; // exponential smoothing toward the requested zoom
	int latencyFrames = 2;      // a request takes effect this many frames after the frame it answers
	int lostFrames = 15;        // frames without a code region before the request returns to minZoom
	double framesPerSecond = 30.0;
};

class ZoomController
{
public:
	explicit ZoomController(const ZoomSettings& settings = ZoomSettings());
	// The zoom of the next frame to be captured.
	double zoom() const { return zoom_; }
	// The engine's answer for a frame taken at frameZoom; moves zoom() on by one frame.
	void update(double frameZoom, bool found, double zoomRatio);

private:
	ZoomSettings s_;
	double zoom_;
	double target_;
	double request_;
	int misses_ = 0;
	std::deque<double> pending_;
};

} // namespace kxsim
