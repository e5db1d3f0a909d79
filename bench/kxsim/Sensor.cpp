// SPDX-License-Identifier: Apache-2.0
#include "bench/kxsim/Sensor.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace kxsim {

namespace {

// Turns the light reaching a frame into the 8-bit picture a small camera would deliver. Expose()
// first blurs the radiance in place for motion, optics and pixel size, then per pixel applies gain
// and vignetting, adds noise and the black level, and looks the result up in a gamma table.
// FrameSigma() and BinnedVariance() translate sensor-pixel figures into frame pixels at the zoom
// in use.
constexpr double kVignetting = 0.25; // darker by this much in the sensor's corners
constexpr int kLutSize = 4096;

// A line of the motion's length and direction, spread over the pixels it crosses.
cv::Mat MotionKernel(cv::Vec2d motion)
{
	// For a motion of (3, 4) the length is 5, so n is 5, the kernel 7 x 7 and its centre 3. x then
	// runs from 1.5 to 4.5 and y from 1 to 5. The extra two cells leave room for the neighbour at
	// x0 + 1 and y0 + 1.
	const double length = cv::norm(motion);
	const int n = static_cast<int>(std::ceil(length)) | 1;
	cv::Mat k = cv::Mat::zeros(n + 2, n + 2, CV_32F);
	const int steps = 4 * n;
	const double c = (n + 1) / 2.0;
	for (int i = 0; i <= steps; ++i) {
		const double s = static_cast<double>(i) / steps - 0.5;
		const double x = c + s * motion[0], y = c + s * motion[1];
		const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
		const double fx = x - x0, fy = y - y0;
		k.at<float>(y0, x0) += static_cast<float>((1 - fx) * (1 - fy));
		k.at<float>(y0, x0 + 1) += static_cast<float>(fx * (1 - fy));
		k.at<float>(y0 + 1, x0) += static_cast<float>((1 - fx) * fy);
		k.at<float>(y0 + 1, x0 + 1) += static_cast<float>(fx * fy);
	}
	// Weights adding up to 1 keep the picture's brightness.
	return k / cv::sum(k)[0];
}

void Blur(cv::Mat& img, const Exposure& e)
{
	if (cv::norm(e.motion) >= 1.0)
		cv::filter2D(img, img, -1, MotionKernel(e.motion), cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
	const double sigma = FrameSigma(e.opticsSigma, e.zoom);
	if (sigma >= 0.3)
		cv::GaussianBlur(img, img, cv::Size(0, 0), sigma, sigma, cv::BORDER_REFLECT);
}

std::array<float, kLutSize + 1> GammaTable(double gamma)
{
	// The extra entry serves an input of exactly 1, which has index 4096.
	std::array<float, kLutSize + 1> lut{};
	for (int i = 0; i <= kLutSize; ++i)
		lut[static_cast<size_t>(i)] =
			static_cast<float>(255.0 * std::pow(static_cast<double>(i) / kLutSize, 1.0 / gamma));
	return lut;
}

} // namespace

double FrameSigma(double opticsSigma, double zoom)
{
	const double perSensor = zoom / kSensorScale; // frame pixels per sensor pixel
	// A box one unit wide has variance 1/12. The term counts only where a sensor pixel covers more
	// than a frame pixel: at zoom 4 it is (4 - 1) / 12 = 0.25, up to zoom 2 it is 0.
	const double aperture = std::max(0.0, perSensor * perSensor - 1.0) / 12.0;
	return std::sqrt(opticsSigma * opticsSigma * perSensor * perSensor + aperture);
}

double BinnedVariance(double zoom)
{
	const double perSensor = zoom / kSensorScale;
	// Zoom 1 averages four sensor pixels, leaving 0.25 of the variance; from zoom 2 on nothing is
	// averaged.
	return std::min(1.0, perSensor * perSensor);
}

cv::Mat Expose(cv::Mat& radiance, const Exposure& e, uint64_t noiseSeed)
{
	Blur(radiance, e);
	cv::Mat noise(radiance.size(), CV_32F);
	// The same seed repeats the same noise. It is drawn after the blur, so it stays independent
	// from pixel to pixel.
	cv::RNG rng(noiseSeed);
	rng.fill(noise, cv::RNG::NORMAL, 0, 1);
	const auto lut = GammaTable(e.gamma);
	const float binned = static_cast<float>(BinnedVariance(e.zoom)),
				read2 = static_cast<float>(e.readNoise * e.readNoise);
	const float gain = static_cast<float>(e.gain), perWell = static_cast<float>(1.0 / e.fullWell),
				black = static_cast<float>(e.black);
	const float cx = (radiance.cols - 1) / 2.0f, cy = (radiance.rows - 1) / 2.0f;
	// A digital zoom shows only the sensor's middle, so the corners darken less: to 0.75 at zoom
	// 1, to 0.9375 at zoom 2.
	const float r2Scale = static_cast<float>(kVignetting / ((cx * cx + cy * cy) * e.zoom * e.zoom));
	cv::Mat out(radiance.size(), CV_8UC1);
	for (int y = 0; y < radiance.rows; ++y) {
		const float* in = radiance.ptr<float>(y);
		const float* n = noise.ptr<float>(y);
		uint8_t* o = out.ptr<uint8_t>(y);
		const float dy2 = (y - cy) * (y - cy);
		for (int x = 0; x < radiance.cols; ++x) {
			const float dark = 1.0f - ((x - cx) * (x - cx) + dy2) * r2Scale;
			const float signal = std::max(0.0f, in[x] * gain * dark);
			// Shot noise grows with the signal, read noise does not. With signal 0.8, a full well
			// of 1500, read noise 0.003 and zoom 1 the deviation is sqrt((0.000533 + 0.000009) *
			// 0.25), about 0.012.
			const float v = signal + n[x] * std::sqrt((signal * perWell + read2) * binned) + black;
			const float level = lut[static_cast<size_t>(std::clamp(v, 0.0f, 1.0f) * kLutSize + 0.5f)];
			o[x] = static_cast<uint8_t>(level + 0.5f);
		}
	}
	return out;
}

} // namespace kxsim
