// SPDX-License-Identifier: Apache-2.0
#pragma once

// Where the modules of a code lie in the image: one homography through every point found on the
// code, and for a code on a curved or creased surface the points' own offsets from it spread
// smoothly between them (a thin-plate spline), so that each module is sampled where its nearest
// points say it is.

#include <opencv2/core.hpp>

#include <vector>

namespace kx::qr {

class GridModel
{
public:
	// A point of the code: module coordinates (0 to the dimension across, a module's centre at
	// +0.5) and where it was found in the image.
	void add(cv::Point2f module, cv::Point2f image);
	size_t size() const { return modules_.size(); }
	const std::vector<cv::Point2f>& modules() const { return modules_; }

	// The homography through every point, then, when local, the spline through their offsets from
	// it; false when the points do not fix a homography.
	bool fit(bool local);

	// Tabulates the spline's offsets over a code of the dimension, for a quick map.
	void tabulate(int dimension);

	// Where a module coordinate lies in the image.
	cv::Point2f map(cv::Point2f module) const;

	// Moves map by image offsets (x, y pairs, float) given every step modules from the code's
	// top-left corner, bilinear between them: corrections measured on the modules themselves.
	void correct(const cv::Mat& offsets, float step);

	const cv::Matx33d& homography() const { return h_; }

private:
	cv::Point2f offset(cv::Point2f module) const;

	std::vector<cv::Point2f> modules_, images_;
	cv::Matx33d h_ = cv::Matx33d::eye();
	std::vector<cv::Point2f> residuals_;
	// The spline: a weight per point and an affine part, for x and for y.
	cv::Mat coefficients_;
	// The offsets every kTableStep modules (x, y pairs), once tabulated.
	cv::Mat table_;
	cv::Mat corrections_;
	float correctionStep_ = 1;
};

} // namespace kx::qr
