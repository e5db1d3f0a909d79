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
	// phaseCorrelate may apply the window to its inputs in place: it gets copies.
	if (scale >= 1.0)
		return cv::phaseCorrelate(current.clone(), moved.clone(), window, &response);
	cv::Mat a, b;
	cv::resize(current, a, window.size(), 0, 0, cv::INTER_AREA);
	cv::resize(moved, b, window.size(), 0, 0, cv::INTER_AREA);
	return cv::phaseCorrelate(a, b, window, &response) * (1.0 / scale);
}

// Gauss-Newton steps of the affine alignment, and the step (in pixels at the crop's corner)
// below which it has converged.
constexpr int kAlignSteps = 4;
constexpr double kConverged = 0.02;

// One Gauss-Newton step of the affine map (template pixels to view pixels) that lines view up with
// current, over the pixels both cover; the size of the step, negative when it cannot be taken.
double AffineStep(const cv::Mat& current, const cv::Mat& view, const cv::Mat& gx, const cv::Mat& gy,
                  const cv::Mat& mask, const cv::Mat& xs, const cv::Mat& ys, cv::Mat& map)
{
	const int flags = cv::INTER_LINEAR | cv::WARP_INVERSE_MAP;
	cv::Mat w, wx, wy, m;
	cv::warpAffine(view, w, map, current.size(), flags);
	cv::warpAffine(gx, wx, map, current.size(), flags);
	cv::warpAffine(gy, wy, map, current.size(), flags);
	cv::warpAffine(mask, m, map, current.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP);
	const cv::Mat residual = (w - current).mul(m);
	const cv::Mat j[6] = {wx.mul(xs).mul(m), wx.mul(ys).mul(m), wx.mul(m),
	                      wy.mul(xs).mul(m), wy.mul(ys).mul(m), wy.mul(m)};
	cv::Matx66d h;
	cv::Matx61d b;
	for (int r = 0; r < 6; ++r) {
		b(r) = j[r].dot(residual);
		for (int c = r; c < 6; ++c)
			h(r, c) = h(c, r) = j[r].dot(j[c]);
	}
	cv::Matx61d step;
	if (!cv::solve(h, b, step, cv::DECOMP_CHOLESKY))
		return -1;
	for (int k = 0; k < 6; ++k)
		map.at<float>(k / 3, k % 3) -= float(step(k));
	return std::abs(step(2)) + std::abs(step(5))
	       + (std::abs(step(0)) + std::abs(step(1)) + std::abs(step(3)) + std::abs(step(4))) * current.cols;
}

// The affine map from the current pixels at rect to a view's (placed in rect's coordinates),
// refined from the shift to a fraction of a pixel; false when it does not converge.
bool AffineTo(const cv::Mat& current, const cv::Mat& pixels, const cv::Mat& mask, cv::Point2d shift, cv::Mat& map)
{
	map = (cv::Mat_<float>(2, 3) << 1, 0, float(shift.x), 0, 1, float(shift.y));
	cv::Mat a, b, gx, gy;
	cv::GaussianBlur(current, a, cv::Size(0, 0), 1.0);
	cv::GaussianBlur(pixels, b, cv::Size(0, 0), 1.0);
	cv::Sobel(b, gx, CV_32F, 1, 0, 3, 1.0 / 8);
	cv::Sobel(b, gy, CV_32F, 0, 1, 3, 1.0 / 8);
	cv::Mat xs(current.size(), CV_32F), ys(current.size(), CV_32F);
	for (int y = 0; y < xs.rows; ++y)
		for (int x = 0; x < xs.cols; ++x) {
			xs.at<float>(y, x) = float(x);
			ys.at<float>(y, x) = float(y);
		}
	for (int i = 0; i < kAlignSteps; ++i) {
		const double step = AffineStep(a, b, gx, gy, mask, xs, ys, map);
		if (step < 0 || !cv::checkRange(map))
			return false;
		if (step < kConverged)
			break;
	}
	// A map that turned or scaled the view far from the shift's is a wrong match.
	return std::abs(map.at<float>(0, 0) - 1) < 0.1f && std::abs(map.at<float>(1, 1) - 1) < 0.1f
	       && std::abs(map.at<float>(0, 1)) < 0.1f && std::abs(map.at<float>(1, 0)) < 0.1f;
}

// A map from the pixels of an image kFusionScale times finer than rect to rect's pixels, as
// cv::resize places them (pixel centres line up).
cv::Matx33d FinerToRect()
{
	const double s = 1.0 / kFusionScale;
	return cv::Matx33d(s, 0, 0.5 * s - 0.5, 0, s, 0.5 * s - 0.5, 0, 0, 1);
}

// pixels drawn kFusionScale times finer through map (rect to pixels), added with their mask.
void AddFiner(const cv::Mat& pixels, const cv::Mat& mask, const cv::Mat& map, cv::Size size, cv::Mat& sum,
              cv::Mat& count)
{
	cv::Matx33d affine = cv::Matx33d::eye();
	for (int r = 0; r < 2; ++r)
		for (int c = 0; c < 3; ++c)
			affine(r, c) = map.at<float>(r, c);
	const cv::Matx33d toView = affine * FinerToRect();
	const cv::Mat inverse =
		(cv::Mat_<double>(2, 3) << toView(0, 0), toView(0, 1), toView(0, 2), toView(1, 0), toView(1, 1), toView(1, 2));
	cv::Mat drawn, covered;
	cv::warpAffine(pixels, drawn, inverse, size, cv::INTER_CUBIC | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT);
	cv::warpAffine(mask, covered, inverse, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT);
	cv::threshold(covered, covered, 0.99, 1.0, cv::THRESH_BINARY);
	sum += drawn.mul(covered);
	count += covered;
}

} // namespace

ViewAligner::ViewAligner(const cv::Mat& frame, const cv::Rect& rect) : rect_(rect)
{
	frame(rect).convertTo(current_, CV_32F);
	scale_ = std::min(1.0, double(kCorrelationSide) / std::max(rect.width, rect.height));
	const cv::Size window =
		scale_ < 1.0 ? cv::Size(std::max(8, int(rect.width * scale_)), std::max(8, int(rect.height * scale_)))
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
	return response >= kMinResponse && std::abs(shift.x) <= rect_.width / 4.0
	       && std::abs(shift.y) <= rect_.height / 4.0;
}

// The newest view's place in the frame, when there is one of a side from 16 to maxSide pixels.
bool ViewPlace(const cv::Mat& frame, const std::deque<View>& views, int maxSide, cv::Rect& rect)
{
	if (views.empty() || frame.empty())
		return false;
	rect = views.front().rect & cv::Rect(0, 0, frame.cols, frame.rows);
	return rect.width >= 16 && rect.height >= 16 && std::max(rect.width, rect.height) <= maxSide;
}

cv::Mat CombinedView(const cv::Mat& frame, const std::deque<View>& views, cv::Rect& rect)
{
	if (!ViewPlace(frame, views, kMaxViewSide, rect))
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

cv::Mat FusedView(const cv::Mat& frame, const std::deque<View>& views, cv::Rect& rect)
{
	if (!ViewPlace(frame, views, kMaxFusionSide, rect))
		return {};
	const ViewAligner aligner(frame, rect);
	const cv::Size size(rect.width * kFusionScale, rect.height * kFusionScale);
	cv::Mat sum = cv::Mat::zeros(size, CV_32F), count = cv::Mat::zeros(size, CV_32F);
	const cv::Mat identity = (cv::Mat_<float>(2, 3) << 1, 0, 0, 0, 1, 0);
	AddFiner(aligner.current(), cv::Mat::ones(rect.size(), CV_32F), identity, size, sum, count);
	int used = 0;
	for (size_t i = 0; i < std::min(kFusedViews, views.size()); ++i) {
		const View& view = views[i];
		cv::Mat pixels, mask, map;
		cv::Point2d shift;
		if (!aligner.align(view, pixels, mask, shift) || !AffineTo(aligner.current(), pixels, mask, shift, map))
			continue;
		AddFiner(pixels, mask, map, size, sum, count);
		++used;
	}
	if (used == 0)
		return {};
	cv::Mat mean, out;
	cv::divide(sum, cv::max(count, 1.0f), mean);
	mean.convertTo(out, CV_8U);
	return out;
}

} // namespace kx
