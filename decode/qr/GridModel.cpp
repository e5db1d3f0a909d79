// SPDX-License-Identifier: Apache-2.0
#include "decode/qr/GridModel.h"

#include "decode/qr/Bilinear.h"

#include <algorithm>
#include <cmath>

namespace kx::qr {

namespace {

// Smooths the spline over the points' own errors, a fraction of a module on a blurred or crumpled
// code, so that one point found a little off does not bend the grid about it (the kernel's unit is
// a module squared).
constexpr double kStiffness = 20;
// Modules between the spline's tabulated offsets: it bends over tens of modules.
constexpr float kTableStep = 3;

double Kernel(cv::Point2f a, cv::Point2f b)
{
	const double r2 = double(a.x - b.x) * double(a.x - b.x) + double(a.y - b.y) * double(a.y - b.y);
	return r2 > 1e-12 ? 0.5 * r2 * std::log(r2) : 0.0;
}

// Translates and scales points to about the unit square about their centre, for a well-posed fit.
cv::Matx33d Normalising(const std::vector<cv::Point2f>& points)
{
	cv::Point2d mean(0, 0);
	for (const cv::Point2f& p : points)
		mean += cv::Point2d(p);
	mean /= double(points.size());
	double spread = 0;
	for (const cv::Point2f& p : points)
		spread += cv::norm(cv::Point2d(p) - mean);
	const double s = spread > 1e-9 ? double(points.size()) / spread : 1.0;
	return {s, 0, -s * mean.x, 0, s, -s * mean.y, 0, 0, 1};
}

// The homography from the points' least squares (its last element fixed to 1), empty when they
// do not fix one.
bool FitHomography(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to, cv::Matx33d& h)
{
	const cv::Matx33d tf = Normalising(from), tt = Normalising(to);
	const int n = int(from.size());
	cv::Mat a(2 * n, 8, CV_64F), b(2 * n, 1, CV_64F), x;
	for (int i = 0; i < n; ++i) {
		const cv::Point2f p = Apply(tf, from[size_t(i)]), q = Apply(tt, to[size_t(i)]);
		const double rows[2][8] = {{p.x, p.y, 1, 0, 0, 0, -double(p.x) * q.x, -double(p.y) * q.x},
		                           {0, 0, 0, p.x, p.y, 1, -double(p.x) * q.y, -double(p.y) * q.y}};
		for (int k = 0; k < 8; ++k) {
			a.at<double>(2 * i, k) = rows[0][k];
			a.at<double>(2 * i + 1, k) = rows[1][k];
		}
		b.at<double>(2 * i) = q.x;
		b.at<double>(2 * i + 1) = q.y;
	}
	if (!cv::solve(a, b, x, cv::DECOMP_SVD))
		return false;
	const cv::Matx33d hn(x.at<double>(0), x.at<double>(1), x.at<double>(2), x.at<double>(3), x.at<double>(4),
	                     x.at<double>(5), x.at<double>(6), x.at<double>(7), 1.0);
	const cv::Matx33d found = tt.inv() * hn * tf;
	if (!(std::abs(cv::determinant(found)) > 1e-12) || !std::isfinite(found(0, 0)))
		return false;
	h = found;
	return true;
}

} // namespace

void GridModel::add(cv::Point2f module, cv::Point2f image)
{
	modules_.push_back(module);
	images_.push_back(image);
	residuals_.push_back(image - Apply(h_, module));
}

bool GridModel::fit(bool local)
{
	coefficients_.release();
	table_.release();
	corrections_.release();
	if (modules_.size() < 4)
		return false;
	if (!FitHomography(modules_, images_, h_))
		return false;
	const int n = int(modules_.size());
	for (int i = 0; i < n; ++i)
		residuals_[size_t(i)] = images_[size_t(i)] - Apply(h_, modules_[size_t(i)]);
	if (!local)
		return true;
	cv::Mat a = cv::Mat::zeros(n + 3, n + 3, CV_64F), b = cv::Mat::zeros(n + 3, 2, CV_64F);
	for (int i = 0; i < n; ++i) {
		for (int j = 0; j < n; ++j)
			a.at<double>(i, j) = i == j ? kStiffness : Kernel(modules_[size_t(i)], modules_[size_t(j)]);
		const double row[3] = {1.0, modules_[size_t(i)].x, modules_[size_t(i)].y};
		for (int k = 0; k < 3; ++k)
			a.at<double>(i, n + k) = a.at<double>(n + k, i) = row[k];
		b.at<double>(i, 0) = residuals_[size_t(i)].x;
		b.at<double>(i, 1) = residuals_[size_t(i)].y;
	}
	if (!cv::solve(a, b, coefficients_, cv::DECOMP_LU))
		coefficients_.release();
	return true;
}

cv::Point2f GridModel::offset(cv::Point2f module) const
{
	// The points the spline was fitted through; later ones wait for the next fit.
	const int n = coefficients_.rows - 3;
	double x = coefficients_.at<double>(n, 0) + coefficients_.at<double>(n + 1, 0) * module.x
	           + coefficients_.at<double>(n + 2, 0) * module.y;
	double y = coefficients_.at<double>(n, 1) + coefficients_.at<double>(n + 1, 1) * module.x
	           + coefficients_.at<double>(n + 2, 1) * module.y;
	for (int i = 0; i < n; ++i) {
		const double k = Kernel(module, modules_[size_t(i)]);
		x += k * coefficients_.at<double>(i, 0);
		y += k * coefficients_.at<double>(i, 1);
	}
	return {float(x), float(y)};
}

void GridModel::tabulate(int dimension)
{
	if (coefficients_.empty() || dimension <= 0)
		return;
	const int n = int(std::ceil(float(dimension) / kTableStep)) + 1;
	table_.create(n, n, CV_32FC2);
	for (int j = 0; j < n; ++j)
		for (int i = 0; i < n; ++i) {
			const cv::Point2f o = offset(cv::Point2f(float(i), float(j)) * kTableStep);
			table_.at<cv::Vec2f>(j, i) = cv::Vec2f(o.x, o.y);
		}
}

namespace {

// The lattice's offset at p (lattice units), bilinear, clamped to its edges.
cv::Point2f LatticeAt(const cv::Mat& lattice, cv::Point2f p)
{
	const float x = std::clamp(p.x, 0.f, float(lattice.cols - 1)), y = std::clamp(p.y, 0.f, float(lattice.rows - 1));
	const int i = std::min(int(x), std::max(lattice.cols - 2, 0)), j = std::min(int(y), std::max(lattice.rows - 2, 0));
	const int i1 = std::min(i + 1, lattice.cols - 1), j1 = std::min(j + 1, lattice.rows - 1);
	const float fx = x - float(i), fy = y - float(j);
	const cv::Vec2f o = (lattice.at<cv::Vec2f>(j, i) * (1 - fx) + lattice.at<cv::Vec2f>(j, i1) * fx) * (1 - fy)
	                    + (lattice.at<cv::Vec2f>(j1, i) * (1 - fx) + lattice.at<cv::Vec2f>(j1, i1) * fx) * fy;
	return {o[0], o[1]};
}

} // namespace

cv::Point2f GridModel::map(cv::Point2f module) const
{
	cv::Point2f p = Apply(h_, module);
	if (!std::isfinite(module.x) || !std::isfinite(module.y))
		return p;
	if (!coefficients_.empty())
		p += table_.empty() ? offset(module) : LatticeAt(table_, module / kTableStep);
	if (!corrections_.empty())
		p += LatticeAt(corrections_, module / correctionStep_);
	return p;
}

void GridModel::correct(const cv::Mat& offsets, float step)
{
	if (offsets.empty() || offsets.type() != CV_32FC2 || !(step > 0))
		return;
	if (corrections_.size() == offsets.size() && correctionStep_ == step)
		corrections_ += offsets;
	else
		corrections_ = offsets.clone();
	correctionStep_ = step;
}

} // namespace kx::qr
