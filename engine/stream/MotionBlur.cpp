// SPDX-License-Identifier: Apache-2.0
#include "engine/stream/MotionBlur.h"

#include "engine/stream/FrameStack.h"
#include "foundation/Log.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kx {

namespace {

// Shorter blur leaves modules of 1.5 pixels readable; undoing it would only add noise.
constexpr float kMinDeblurLength = 1.5f;
// The noise the Wiener filter assumes against the signal: lower restores more and rings more.
constexpr double kNoiseToSignal = 0.015;
constexpr float kPi = 3.14159265f;

double Length(cv::Point2f p)
{
	return std::hypot(double(p.x), double(p.y));
}

// The derivative along x of the crop turned so that direction runs along x, its middle only (the
// turn leaves empty corners).
cv::Mat DerivativeAlong(const cv::Mat& crop, cv::Point2f direction)
{
	const double degrees = std::atan2(direction.y, direction.x) * 180.0 / double(kPi);
	const cv::Point2f centre(crop.cols * 0.5f, crop.rows * 0.5f);
	cv::Mat turned, gray;
	crop.convertTo(gray, CV_32F);
	cv::warpAffine(gray, turned, cv::getRotationMatrix2D(centre, degrees, 1.0), crop.size(), cv::INTER_LINEAR,
	               cv::BORDER_REFLECT);
	const int side = int(std::min(crop.cols, crop.rows) * 0.7);
	const cv::Rect middle(int(centre.x) - side / 2, int(centre.y) - side / 2, side, side);
	cv::Mat dx;
	cv::Sobel(turned(middle), dx, CV_32F, 1, 0, 1);
	return dx;
}

// The correlation of dx with itself moved lag pixels along x, over its own energy.
double SelfCorrelation(const cv::Mat& dx, int lag)
{
	const cv::Rect a(0, 0, dx.cols - lag, dx.rows), b(lag, 0, dx.cols - lag, dx.rows);
	return dx(a).dot(dx(b)) / std::max(1e-9, dx(a).dot(dx(a)));
}

// A line of path's length and direction, centred on the origin of a spectrum-sized image.
cv::Mat LineKernel(cv::Size size, cv::Point2f path)
{
	cv::Mat kernel = cv::Mat::zeros(size, CV_32F);
	const int steps = std::max(2, int(std::ceil(Length(path) * 4)));
	for (int i = 0; i <= steps; ++i) {
		const float t = float(i) / float(steps) - 0.5f;
		const int x = int(std::lround(t * path.x)), y = int(std::lround(t * path.y));
		kernel.at<float>((y + size.height) % size.height, (x + size.width) % size.width) += 1.0f;
	}
	return kernel / cv::sum(kernel)[0];
}

// F * conj(H) / (|H|^2 + k), spectrum by spectrum.
cv::Mat WienerQuotient(const cv::Mat& image, const cv::Mat& kernel)
{
	cv::Mat f, h, num;
	cv::dft(image, f, cv::DFT_COMPLEX_OUTPUT);
	cv::dft(kernel, h, cv::DFT_COMPLEX_OUTPUT);
	cv::mulSpectrums(f, h, num, 0, true);
	cv::Mat planes[2];
	cv::split(h, planes);
	cv::Mat power = planes[0].mul(planes[0]) + planes[1].mul(planes[1]) + kNoiseToSignal;
	cv::split(num, planes);
	planes[0] /= power;
	planes[1] /= power;
	cv::merge(planes, 2, num);
	cv::Mat out;
	cv::idft(num, out, cv::DFT_REAL_OUTPUT | cv::DFT_SCALE);
	return out;
}

} // namespace

float BlurLength(const cv::Mat& crop, cv::Point2f direction, float limit)
{
	if (crop.empty() || Length(direction) < 1e-3 || std::min(crop.cols, crop.rows) < 24)
		return 0;
	const cv::Mat along = DerivativeAlong(crop, direction);
	const int last = std::min(int(std::ceil(limit)), along.cols / 3);
	std::vector<double> r(size_t(std::max(last + 2, 3)), 0.0);
	for (int lag = 1; lag <= last + 1 && lag < along.cols; ++lag)
		r[size_t(lag)] = SelfCorrelation(along, lag);
	int best = 0;
	double lowest = -0.05; // weaker than this is the code's own pattern, not a blur
	for (int lag = 2; lag <= last; ++lag)
		if (r[size_t(lag)] < lowest) {
			lowest = r[size_t(lag)];
			best = lag;
		}
	if (best == 0)
		return 0;
	// Between the lags, where a parabola through the three around the lowest has its bottom.
	const double a = r[size_t(best - 1)], b = r[size_t(best)], c = r[size_t(best + 1)];
	const double bend = a - 2 * b + c;
	const double offset = bend > 1e-9 ? std::clamp(0.5 * (a - c) / bend, -0.5, 0.5) : 0.0;
	return float(best + offset);
}

cv::Point2f BlurPath(const cv::Mat& frame, const std::deque<View>& views)
{
	if (views.empty() || frame.empty())
		return {};
	const cv::Rect rect = views.front().rect & cv::Rect(0, 0, frame.cols, frame.rows);
	if (rect.width < 24 || rect.height < 24 || std::max(rect.width, rect.height) > kMaxViewSide)
		return {};
	const ViewAligner aligner(frame, rect);
	cv::Mat pixels, mask;
	cv::Point2d shift;
	if (!aligner.align(views.front(), pixels, mask, shift) || Length(cv::Point2f(shift)) < 0.5)
		return {};
	// The shift gives the direction; the exposure, which the engine does not know, the length.
	const cv::Point2f direction(float(shift.x), float(shift.y));
	const float length =
		BlurLength(frame(rect), direction, std::min(kMaxDeblurLength + 4, float(Length(direction)) * 1.5f + 3));
	KX_LOGD("stream blur: shift %.1f, %.1f, length %.1f", shift.x, shift.y, length);
	if (length < kMinDeblurLength)
		return {};
	return direction * float(length / Length(direction));
}

cv::Mat Deblurred(const cv::Mat& crop, cv::Point2f path)
{
	if (crop.empty())
		return {};
	// Mirrored margins keep the crop's edges from ringing into it.
	const int margin = int(std::ceil(Length(path))) + 2;
	cv::Mat padded, gray;
	cv::copyMakeBorder(crop, padded, margin, margin, margin, margin, cv::BORDER_REFLECT);
	const cv::Size size(cv::getOptimalDFTSize(padded.cols), cv::getOptimalDFTSize(padded.rows));
	cv::copyMakeBorder(padded, padded, 0, size.height - padded.rows, 0, size.width - padded.cols, cv::BORDER_REFLECT);
	padded.convertTo(gray, CV_32F);
	const cv::Mat sharp = WienerQuotient(gray, LineKernel(size, path));
	cv::Mat out;
	sharp(cv::Rect(margin, margin, crop.cols, crop.rows)).convertTo(out, CV_8U);
	return out;
}

} // namespace kx
