// SPDX-License-Identifier: Apache-2.0
#include "engine/stream/FrameStack.h"

#include "foundation/Log.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// The shifts are measured on copies at most this long a side: the transform of a view filling the
// frame would cost more than the frame.
constexpr int kCorrelationSide = 256;

// Below this the view shows something else than the current frame (another code, a hand over
// it): averaging them would read what is no longer there.
constexpr double kMinResponse = 0.4;

// An earlier view in the coordinates of rect: its pixels where it overlaps rect, and a mask of them.
bool Placed(const View& view, const cv::Rect& rect, cv::Mat& pixels, cv::Mat& mask)
{
	const cv::Rect overlap = view.rect & rect;
	if (overlap.area() < rect.area() / 2)
		return false;
	pixels = cv::Mat::zeros(rect.size(), CV_32F);
	mask = cv::Mat::zeros(rect.size(), CV_32F);
	const cv::Rect inView = overlap - view.rect.tl(), inRect = overlap - rect.tl();
	view.pixels(inView).convertTo(pixels(inRect), CV_32F);
	mask(inRect).setTo(1.0f);
	return true;
}

// The shift of moved against current, measured on copies scaled to kCorrelationSide; the
// correlation's response comes with it.
cv::Point2d ShiftOf(const cv::Mat& current, const cv::Mat& moved, const cv::Mat& window, double scale, double& response)
{
	if (scale >= 1.0)
		return cv::phaseCorrelate(current, moved, window, &response);
	cv::Mat a, b;
	cv::resize(current, a, window.size(), 0, 0, cv::INTER_AREA);
	cv::resize(moved, b, window.size(), 0, 0, cv::INTER_AREA);
	return cv::phaseCorrelate(a, b, window, &response) * (1.0 / scale);
}

} // namespace

ViewAligner::ViewAligner(const cv::Mat& frame, const cv::Rect& rect) : rect_(rect)
{
	frame(rect).convertTo(current_, CV_32F);
	scale_ = std::min(1.0, double(kCorrelationSide) / std::max(rect.width, rect.height));
	const cv::Size window = scale_ < 1.0 ? cv::Size(std::max(8, int(rect.width * scale_)), std::max(8, int(rect.height * scale_)))
	                                     : rect.size();
	cv::createHanningWindow(window_, window, CV_32F);
}

bool ViewAligner::align(const View& view, cv::Mat& pixels, cv::Mat& mask, cv::Point2d& shift) const
{
	if (!Placed(view, rect_, pixels, mask))
		return false;
	double response = 0;
	shift = ShiftOf(current_, pixels, window_, scale_, response);
	KX_LOGD("stream view: shift %.1f, %.1f, response %.2f", shift.x, shift.y, response);
	return response >= kMinResponse && std::abs(shift.x) <= rect_.width / 4.0 && std::abs(shift.y) <= rect_.height / 4.0;
}

cv::Mat CombinedView(const cv::Mat& frame, const std::deque<View>& views, cv::Rect& rect)
{
	if (views.empty() || frame.empty())
		return {};
	rect = views.front().rect & cv::Rect(0, 0, frame.cols, frame.rows);
	if (rect.width < 16 || rect.height < 16 || std::max(rect.width, rect.height) > kMaxViewSide)
		return {};
	const ViewAligner aligner(frame, rect);
	cv::Mat sum = aligner.current().clone(), count = cv::Mat::ones(rect.size(), CV_32F);
	int used = 0;
	for (const View& view : views) {
		cv::Mat pixels, mask;
		cv::Point2d shift;
		if (!aligner.align(view, pixels, mask, shift))
			continue;
		// The earlier view moved back by the shift it shows against the current frame.
		const cv::Mat back = (cv::Mat_<double>(2, 3) << 1, 0, -shift.x, 0, 1, -shift.y);
		cv::warpAffine(pixels, pixels, back, rect.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
		cv::warpAffine(mask, mask, back, rect.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
		sum += pixels.mul(mask);
		count += mask;
		++used;
	}
	if (used == 0)
		return {};
	cv::Mat mean, out;
	cv::divide(sum, count, mean);
	mean.convertTo(out, CV_8U);
	return out;
}

} // namespace kx
