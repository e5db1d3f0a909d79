// SPDX-License-Identifier: Apache-2.0
#pragma once

// The small camera's sensor and processing: from the light reaching the frame's pixels to an
// 8-bit gray frame. The sensor has twice the frame's resolution; the frame at zoom 1 bins 2 x 2
// sensor pixels, a digital zoom bins fewer, and beyond 2x it enlarges.

#include <opencv2/core.hpp>

#include <cstdint>

namespace kxsim {

constexpr double kSensorScale = 2.0; // sensor pixels per frame pixel at zoom 1

struct Exposure
{
	double gain = 1;        // white paper's signal as a share of full scale
	double fullWell = 1500; // electrons at full scale per sensor pixel
	double readNoise = 0;   // per sensor pixel, share of full scale
	double black = 0;       // pedestal left in
	double gamma = 2.2;
	double zoom = 1;
	double opticsSigma = 0; // lens and defocus, sensor pixels
	cv::Vec2d motion{0, 0}; // the image's travel during the exposure, frame pixels
};

// radiance: CV_32F, reflectance times light (1 white paper in full light). Consumes it.
cv::Mat Expose(cv::Mat& radiance, const Exposure& exposure, uint64_t noiseSeed);

// The blur of the optics and of the sensor's pixels in frame pixels at a zoom.
double FrameSigma(double opticsSigma, double zoom);

// The noise variance in a frame pixel relative to one sensor pixel's at a zoom.
double BinnedVariance(double zoom);

} // namespace kxsim
