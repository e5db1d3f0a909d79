// SPDX-License-Identifier: Apache-2.0
#include "decode/qr/GridSampler.h"

#include "decode/qr/Bilinear.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>

namespace kx::qr {

namespace {

// Where each module's points lie about its centre (module units): nine on a square well inside the
// module, so that a model off by a fraction of a module still samples it.
constexpr float kSpread = 0.22f;
const cv::Point2f kPoints[] = {
	{0, 0},        {-kSpread, -kSpread}, {kSpread, -kSpread}, {-kSpread, kSpread}, {kSpread, kSpread},
	{0, -kSpread}, {0, kSpread},         {-kSpread, 0},       {kSpread, 0}};

} // namespace

cv::Mat SampleModules(const cv::Mat& gray, const GridModel& model, int dimension)
{
	cv::Mat grays(dimension, dimension, CV_32F);
	for (int r = 0; r < dimension; ++r)
		for (int c = 0; c < dimension; ++c) {
			const cv::Point2f centre(float(c) + 0.5f, float(r) + 0.5f);
			std::array<float, std::size(kPoints)> v;
			for (size_t i = 0; i < v.size(); ++i)
				v[i] = Bilinear(gray, model.map(centre + kPoints[i]));
			float sum = 0;
			for (float g : v)
				sum += g;
			grays.at<float>(r, c) = sum / float(v.size());
		}
	return grays;
}

cv::Mat DarkModules(const cv::Mat& grays)
{
	const int window = std::clamp(grays.rows / 4, 7, 25) | 1;
	cv::Mat local;
	cv::blur(grays, local, cv::Size(window, window), cv::Point(-1, -1), cv::BORDER_REPLICATE);
	cv::Mat dark(grays.size(), CV_8U);
	for (int r = 0; r < grays.rows; ++r)
		for (int c = 0; c < grays.cols; ++c)
			dark.at<uint8_t>(r, c) = grays.at<float>(r, c) < local.at<float>(r, c) ? 1 : 0;
	return dark;
}

} // namespace kx::qr
