// SPDX-License-Identifier: Apache-2.0
#pragma once

// Several frames against noise: region 0's views of the last frames, aligned to the current frame
// and averaged, for a code that is found in every frame but too noisy to read in any.

#include "engine/stream/StreamState.h"

#include <opencv2/core.hpp>

#include <deque>

namespace kx {

// Larger views are neither kept nor combined: a code that large in the frame is limited by blur,
// not noise, and moving its views would cost more than the frame.
constexpr int kMaxViewSide = 480;

// Lines earlier views up with the current frame's pixels at rect, by the shift phase correlation
// finds (measured on copies at most 256 pixels a side).
class ViewAligner
{
public:
	ViewAligner(const cv::Mat& frame, const cv::Rect& rect);
	// The view's pixels and a mask of them at rect, and the shift of the current frame against them;
	// false when the view covers too little of rect or does not look like the current frame.
	bool align(const View& view, cv::Mat& pixels, cv::Mat& mask, cv::Point2d& shift) const;
	const cv::Mat& current() const { return current_; } // the frame at rect, as float

private:
	cv::Rect rect_;
	cv::Mat current_, window_;
	double scale_ = 1.0;
};

// The current frame's pixels at the newest view's place, averaged with the earlier views each
// moved onto it (by the shift phase correlation finds); empty when there is no earlier view or
// none lines up, and for views of more than kMaxViewSide pixels a side. rect receives the frame
// pixels of the result.
cv::Mat CombinedView(const cv::Mat& frame, const std::deque<View>& views, cv::Rect& rect);

// Views of codes larger than this are not fused: their modules span pixels enough.
constexpr int kMaxFusionSide = 200;
// How much finer the fused view is than the frame, and the earlier views fused with it: on the
// camera clips the last view alone reads as many frames as four, at a quarter of the cost.
constexpr int kFusionScale = 2;
constexpr size_t kFusedViews = 1;

// Multi-frame super-resolution: the current frame's pixels at the newest view's place and the
// last kFusedViews views, each mapped onto it to a fraction of a pixel (an affine map, refined by ECC from
// the shift phase correlation finds), drawn kFusionScale times finer and averaged; the code moved
// by fractions of a pixel between the frames, so each view samples it at other places. Empty
// when no earlier view lines up, and for views of more than kMaxFusionSide pixels a side; rect
// receives the frame pixels of the result.
cv::Mat FusedView(const cv::Mat& frame, const std::deque<View>& views, cv::Rect& rect);

} // namespace kx
