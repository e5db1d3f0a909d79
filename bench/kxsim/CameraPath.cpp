// SPDX-License-Identifier: Apache-2.0
#include "bench/kxsim/CameraPath.h"

#include "bench/kxsim/Random.h"

#include <algorithm>
#include <cmath>

namespace kxsim {

namespace {

// Turns a segment and a time into a camera pose, with no state kept between calls. A random source
// seeded from the segment fixes its sway, tremor, roll and aim, so the same time gives the same
// pose again and times may be asked for in any order. CameraPose moves the aim over the plane,
// sets the camera back from it along the viewing direction, turns it by the hand's motion and adds
// the lagging focus.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// The hand's motion drawn once per segment from its seed.
struct Hand
{
	double swayFreq[2][2], swayPhase[2][2]; // per axis (yaw, pitch), two components
	double tremorFreq[2], tremorPhase[2];
	double rollDeg;
	cv::Point2d aimFrom, aimTo; // metres on the surface
};

double Ease(double x)
{
	x = std::clamp(x, 0.0, 1.0);
	return x * x * (3 - 2 * x);
}

// The share of a pan done at x of its time: fastest at the ends, slowest in the middle.
double PanProgress(double x)
{
	x = std::clamp(x, 0.0, 1.0);
	// The slope is 1 + panSlowdown * cos(2 pi x), and the sine is zero at x = 0, 0.5 and 1, so the
	// pan still starts, halves and ends on time.
	return x + SceneConstants::panSlowdown * std::sin(2 * kPi * x) / (2 * kPi);
}

cv::Point2d Direction(double deg)
{
	return {std::cos(deg * kDeg), std::sin(deg * kDeg)};
}

// How far the aim must start and end from the code for it to lie wholly outside the view.
double PanExtent(const Segment& s)
{
	const cv::Point2d dir = Direction(s.panDeg);
	const double halfView =
		std::abs(dir.x) * 0.5 * kFrameWidth / kFocalPixels + std::abs(dir.y) * 0.5 * kFrameHeight / kFocalPixels;
	// Three quarters of the side is a little more than half a square's diagonal (0.71), so a code
	// turned to any angle still clears the view.
	return 1.15 * (halfView * s.fromM + 0.75 * s.sideCm / 100.0) + 0.01;
}

Hand DrawHand(const Segment& s)
{
	// The draws are taken in a fixed order; adding or moving one changes the values drawn after it
	// and so the frames.
	Random r(SubSeed(s.seed, 1));
	Hand h{};
	for (int axis = 0; axis < 2; ++axis) {
		h.swayFreq[axis][0] = r.uniform(0.7, 1.3);
		h.swayFreq[axis][1] = r.uniform(1.6, 2.4);
		h.swayPhase[axis][0] = r.uniform(0, 2 * kPi);
		h.swayPhase[axis][1] = r.uniform(0, 2 * kPi);
		h.tremorFreq[axis] = r.uniform(8, 12);
		h.tremorPhase[axis] = r.uniform(0, 2 * kPi);
	}
	h.rollDeg = r.uniform(-5, 5);
	const cv::Point2d off = Direction(r.uniform(0, 360));
	const double across = r.uniform(-0.03, 0.03) * s.fromM;
	if (s.motion == Motion::Pan) {
		const cv::Point2d dir = Direction(s.panDeg), normal(-dir.y, dir.x);
		h.aimFrom = -PanExtent(s) * dir + across * normal;
		h.aimTo = PanExtent(s) * dir + across * normal;
	} else if (s.motion == Motion::Approach) {
		h.aimFrom = off * (0.10 * s.fromM);
		h.aimTo = off * (0.02 * s.toM);
	} else {
		h.aimFrom = h.aimTo = off * (0.04 * s.fromM);
	}
	return h;
}

// World-to-camera rotation looking from position toward target, image y along the plane's y.
cv::Matx33d LookAt(const cv::Vec3d& position, const cv::Vec3d& target)
{
	const cv::Vec3d z = cv::normalize(target - position);
	const cv::Vec3d x = cv::normalize(cv::Vec3d(0, 1, 0).cross(z));
	const cv::Vec3d y = z.cross(x);
	return {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]};
}

cv::Matx33d Turn(double yaw, double pitch, double roll)
{
	const double cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
	const double cr = std::cos(roll), sr = std::sin(roll);
	const cv::Matx33d ry(cy, 0, sy, 0, 1, 0, -sy, 0, cy);
	const cv::Matx33d rx(1, 0, 0, 0, cp, -sp, 0, sp, cp);
	const cv::Matx33d rz(cr, -sr, 0, sr, cr, 0, 0, 0, 1);
	// Applied to a vector, yaw acts first, then pitch, then roll.
	return rz * rx * ry;
}

double Sway(const Hand& h, const Segment& s, int axis, double t)
{
	// The two weights add up to 1, so swayDeg bounds the slow part of the motion.
	const double sway = 0.65 * std::sin(2 * kPi * h.swayFreq[axis][0] * t + h.swayPhase[axis][0])
	                    + 0.35 * std::sin(2 * kPi * h.swayFreq[axis][1] * t + h.swayPhase[axis][1]);
	const double tremor = std::sin(2 * kPi * h.tremorFreq[axis] * t + h.tremorPhase[axis]);
	return (s.swayDeg * sway + SceneConstants::tremorDeg * tremor) * kDeg;
}

double Distance(const Segment& s, double t)
{
	// Ease clamps, so an exposure reaching before the segment's start or past its end sees the end
	// distances.
	return s.fromM + (s.toM - s.fromM) * Ease(t / SegmentSeconds(s));
}

// Autofocus follows the distance in dioptres; an approach starts focused on the room behind.
double FocusDistance(const Segment& s, double t)
{
	constexpr double step = 1.0 / 240;
	double dioptres = s.motion == Motion::Approach ? 1.0 / SceneConstants::priorFocusM : 1.0 / Distance(s, 0);
	const double keep = std::exp(-step / SceneConstants::focusTimeS);
	// The lag is replayed from the segment's start on each call; t = 0.5 takes 120 steps. The 1e-9
	// keeps rounding in the summed steps from dropping the last one.
	for (double at = step; at <= t + 1e-9; at += step)
		dioptres = 1.0 / Distance(s, at) + (dioptres - 1.0 / Distance(s, at)) * keep;
	return 1.0 / dioptres;
}

} // namespace

double SegmentSeconds(const Segment& segment)
{
	return segment.frames / kFramesPerSecond;
}

Pose CameraPose(const Segment& s, double t)
{
	const Hand h = DrawHand(s);
	const double progress = s.motion == Motion::Pan ? PanProgress(t / SegmentSeconds(s)) : Ease(t / SegmentSeconds(s));
	const cv::Point2d aim = h.aimFrom + (h.aimTo - h.aimFrom) * progress;
	const double d = Distance(s, t);
	// With viewDeg 0 this is (0, 0, -1), straight in front of the surface.
	const cv::Vec3d normal(std::sin(s.viewDeg * kDeg) * std::cos(s.azimuthDeg * kDeg),
	                       std::sin(s.viewDeg * kDeg) * std::sin(s.azimuthDeg * kDeg), -std::cos(s.viewDeg * kDeg));
	cv::Point2d base = aim;
	if (s.motion == Motion::Pan) {
		const cv::Point2d mid = (h.aimFrom + h.aimTo) * 0.5;
		// With follow at 1 the camera glides along with the aim; at 0 it stays over the pan's
		// middle and only turns.
		base = mid + (aim - mid) * s.follow;
	}
	Pose pose;
	pose.position = cv::Vec3d(base.x, base.y, 0) + d * normal;
	const cv::Vec3d target(aim.x, aim.y, 0);
	pose.distance = d;
	// Turn multiplies from the left, so the hand's angles are about the camera's own axes.
	pose.rotation = Turn(Sway(h, s, 0, t), Sway(h, s, 1, t), h.rollDeg * kDeg) * LookAt(pose.position, target);
	pose.focusDistance = FocusDistance(s, t);
	return pose;
}

} // namespace kxsim
