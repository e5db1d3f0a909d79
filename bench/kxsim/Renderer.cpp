// SPDX-License-Identifier: Apache-2.0
#include "bench/kxsim/Renderer.h"

#include "bench/kxsim/CameraPath.h"
#include "bench/kxsim/Projection.h"
#include "bench/kxsim/Random.h"
#include "bench/kxsim/Sensor.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace kxsim {

namespace {

// Blur circle diameter in sensor pixels per dioptre of focus error (a phone lens of about
// f/1.8 and 4.3 mm; sensor pixels of 2.2 um).
constexpr double kBlurPerDioptre = 4.7;

// Rounds down to the finer level: 5 texels per pixel have a log2 of 2.3 and pick level 2.
// Magnified textures use level 0, and the clamp stops at the coarsest level there is.
int LevelFor(const Texture& tex, const cv::Matx33d& planeToTarget, cv::Point2d texel)
{
	const double tpp = TexelsPerPixel(planeToTarget * tex.toPlane, texel);
	const int level = tpp > 1 ? static_cast<int>(std::floor(std::log2(tpp))) : 0;
	return std::clamp(level, 0, static_cast<int>(tex.levels.size()) - 1);
}

cv::Mat DrawBackground(const Texture& tex, const cv::Matx33d& planeToFrame)
{
	// The inverse finds the texel under the frame's centre, and the level chosen there serves the
	// whole frame.
	const cv::Point2d centre = Project((planeToFrame * tex.toPlane).inv(), {kFrameWidth / 2.0, kFrameHeight / 2.0});
	const int level = LevelFor(tex, planeToFrame, centre);
	cv::Mat out;
	// warpPerspective takes the source-to-target matrix and inverts it itself. Reflection fills
	// whatever part of the view lies beyond the texture.
	cv::warpPerspective(tex.levels[static_cast<size_t>(level)], out, cv::Mat(planeToFrame * tex.levelToPlane(level)),
	                    cv::Size(kFrameWidth, kFrameHeight), cv::INTER_LINEAR, cv::BORDER_REFLECT);
	return out;
}

// The label drawn at twice the frame's resolution over its box, averaged down and laid over.
void DrawLabel(const Surface& s, const cv::Matx33d& planeToFrame, cv::Mat& frame)
{
	// Texel centres are at integers, so 100 columns reach from -0.5 to 99.5.
	const double edge = s.label.levels[0].cols - 0.5;
	std::vector<cv::Point2f> corners;
	for (const cv::Point2d texel :
	     {cv::Point2d(-0.5, -0.5), cv::Point2d(edge, -0.5), cv::Point2d(edge, edge), cv::Point2d(-0.5, edge)})
		corners.emplace_back(Project(planeToFrame * s.label.toPlane, texel));
	// Two pixels of margin on each side leave room for the label's soft edge; the intersection
	// then keeps the box inside the frame.
	const cv::Rect box =
		(cv::boundingRect(corners) + cv::Size(4, 4) - cv::Point(2, 2)) & cv::Rect(0, 0, frame.cols, frame.rows);
	if (box.empty())
		return;
	// Sends frame pixel box.x to 0.5, midway between fine pixels 0 and 1, which are the two
	// averaged back into it. Without the 0.5 the label would be shifted against the background.
	const cv::Matx33d toRender(2, 0, 0.5 - 2.0 * box.x, 0, 2, 0.5 - 2.0 * box.y, 0, 0, 1);
	const cv::Matx33d planeToRender = toRender * planeToFrame;
	const int level =
		LevelFor(s.label, planeToRender, {(s.label.levels[0].cols - 1) / 2.0, (s.label.levels[0].rows - 1) / 2.0});
	cv::Mat fine, coarse;
	cv::warpPerspective(s.label.levels[static_cast<size_t>(level)], fine,
	                    cv::Mat(planeToRender * s.label.levelToPlane(level)), box.size() * 2, cv::INTER_LINEAR,
	                    cv::BORDER_CONSTANT, cv::Scalar(0, 0));
	cv::resize(fine, coarse, box.size(), 0, 0, cv::INTER_AREA);
	// roi shares the frame's pixels, so writing to it changes the frame.
	cv::Mat roi = frame(box);
	for (int y = 0; y < box.height; ++y) {
		float* dst = roi.ptr<float>(y);
		const cv::Vec2f* src = coarse.ptr<cv::Vec2f>(y);
		// The second channel is coverage and the first is already weighted by it, so where both
		// are 0 the background stays as it was.
		for (int x = 0; x < box.width; ++x)
			dst[x] = dst[x] * (1.0f - src[x][1]) + src[x][0];
	}
}

cv::Vec2d Travel(const Segment& s, double t, double zoom)
{
	// Half the exposure in seconds: 10 ms gives 0.005, and the travel is taken from that long
	// before t to that long after.
	const double half = s.exposureMs / 2000.0;
	const std::array<cv::Point2d, 4> corners = SymbolCorners(s);
	const cv::Point2d centre = (corners[0] + corners[2]) * 0.5;
	const cv::Point2d a = Project(PlaneToFrame(CameraPose(s, t - half), zoom), centre);
	const cv::Point2d b = Project(PlaneToFrame(CameraPose(s, t + half), zoom), centre);
	return {b.x - a.x, b.y - a.y};
}

double SegmentTime(const Clip& clip, int segment, int index)
{
	// Time restarts with each segment: index 60 in a segment starting at frame 45 is 15 frames in,
	// or 0.5 s at 30 frames a second.
	return (index - clip.firstFrames[static_cast<size_t>(segment)]) / kFramesPerSecond;
}

double OpticsSigma(const Pose& pose)
{
	// At 0.25 m with the focus at 0.5 m the error is 4 - 2 = 2 dioptres, a circle of 9.4 pixels
	// and a defocus sigma of about 3.3.
	const double diameter = kBlurPerDioptre * std::abs(1.0 / pose.distance - 1.0 / pose.focusDistance);
	const double defocus = diameter / (2.0 * std::sqrt(2.0));
	// Independent blurs add in squares, so a focused camera keeps just lensSigma.
	return std::hypot(SceneConstants::lensSigma, defocus);
}

} // namespace

bool InView(const std::array<cv::Point2f, 4>& corners, cv::Size frame)
{
	return std::all_of(corners.begin(), corners.end(), [&](const cv::Point2f& p) {
		return p.x >= 0 && p.y >= 0 && p.x <= frame.width - 1 && p.y <= frame.height - 1;
	});
}

// The gain is constant until dimFromS, closes in on dimGain exponentially until dimToS, then
// returns towards s.gain the same way. A dimGain of 0 or less turns the dimming off.
double GainAt(const Segment& s, double t)
{
	if (s.dimGain <= 0 || t < SceneConstants::dimFromS)
		return s.gain;
	const double tau = SceneConstants::exposureAdaptS;
	const double down = s.gain + (s.dimGain - s.gain) * (1 - std::exp(-(t - SceneConstants::dimFromS) / tau));
	if (t < SceneConstants::dimToS)
		return down;
	// The level actually reached at dimToS, which may fall short of dimGain; starting the recovery
	// from it avoids a jump.
	const double atUp =
		s.gain + (s.dimGain - s.gain) * (1 - std::exp(-(SceneConstants::dimToS - SceneConstants::dimFromS) / tau));
	return atUp + (s.gain - atUp) * (1 - std::exp(-(t - SceneConstants::dimToS) / tau));
}

ClipRenderer::ClipRenderer(const Clip& clip) : clip_(clip)
{
	// One surface per segment, in segment order, because render picks it by the segment's index.
	for (const Segment& s : clip.segments)
		surfaces_.push_back(BuildSurface(s));
}

FrameTruth TruthOf(const Clip& clip, int index, double zoom)
{
	FrameTruth truth;
	truth.segment = clip.segmentAt(index);
	const Segment& s = clip.segments[static_cast<size_t>(truth.segment)];
	const double t = SegmentTime(clip, truth.segment, index);
	const cv::Matx33d h = PlaneToFrame(CameraPose(s, t), zoom);
	const std::array<cv::Point2d, 4> corners = SymbolCorners(s);
	for (size_t i = 0; i < 4; ++i)
		truth.corners[i] = Project(h, corners[i]);
	// The mean length of the four sides, with (i + 1) % 4 closing the outline from the last corner
	// to the first.
	for (size_t i = 0; i < 4; ++i)
		truth.sidePixels += cv::norm(truth.corners[i] - truth.corners[(i + 1) % 4]) / 4.0;
	truth.inView = InView(truth.corners, {kFrameWidth, kFrameHeight});
	truth.gain = GainAt(s, t);
	truth.motionPixels = cv::norm(Travel(s, t, zoom));
	return truth;
}

Frame ClipRenderer::render(int index, double zoom) const
{
	Frame frame;
	frame.zoom = zoom;
	frame.truth = TruthOf(clip_, index, zoom);
	const int segment = frame.truth.segment;
	const Segment& s = clip_.segments[static_cast<size_t>(segment)];
	const double t = SegmentTime(clip_, segment, index);
	const Pose pose = CameraPose(s, t);
	const cv::Matx33d h = PlaneToFrame(pose, zoom);
	// The background has to come first, as the label is blended over what is already there.
	cv::Mat radiance = DrawBackground(surfaces_[static_cast<size_t>(segment)].background, h);
	DrawLabel(surfaces_[static_cast<size_t>(segment)], h, radiance);
	Exposure e;
	e.gain = frame.truth.gain;
	e.fullWell = s.fullWell;
	e.readNoise = SceneConstants::readNoise;
	e.black = SceneConstants::black;
	e.gamma = s.gamma;
	e.zoom = zoom;
	e.opticsSigma = OpticsSigma(pose);
	e.motion = Travel(s, t, zoom);
	// The seed depends on the segment and frame but not on the zoom, and the offset of 1000 keeps
	// it apart from part 1, which the hand's motion uses.
	frame.gray = Expose(radiance, e, SubSeed(s.seed, 1000 + static_cast<uint64_t>(index)));
	return frame;
}

} // namespace kxsim
