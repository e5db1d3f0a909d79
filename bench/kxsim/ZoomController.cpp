// SPDX-License-Identifier: Apache-2.0
#include "bench/kxsim/ZoomController.h"

#include <algorithm>
#include <cmath>

namespace kxsim {

// Turns the engine's answers into a smoothed zoom: update queues one request per frame, takes the
// delayed one as target and moves part of the way there.
ZoomController::ZoomController(const ZoomSettings& settings)
	: s_(settings), zoom_(settings.minZoom), target_(settings.minZoom), request_(settings.minZoom)
{}

void ZoomController::update(double frameZoom, bool found, double zoomRatio)
{
	if (found && zoomRatio > 0) {
		misses_ = 0;
		request_ = std::clamp(frameZoom * zoomRatio, s_.minZoom, s_.maxZoom);
	} else if (++misses_ >= s_.lostFrames)
		request_ = s_.minZoom;
	pending_.push_back(request_);
	// With a latency of 2, the first update only queues and the second applies the first's
	// request; 0 and 1 apply it at once.
	while (static_cast<int>(pending_.size()) >= std::max(1, s_.latencyFrames)) {
		target_ = pending_.front();
		pending_.pop_front();
	}
	// At 30 frames per second and 0.2 s, each frame closes about 15% of the gap.
	const double alpha = 1.0 - std::exp(-1.0 / (s_.framesPerSecond * s_.timeConstantS));
	zoom_ = std::clamp(zoom_ + alpha * (target_ - zoom_), s_.minZoom, s_.maxZoom);
}

} // namespace kxsim
