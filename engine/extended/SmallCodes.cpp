// SPDX-License-Identifier: Apache-2.0
#include "engine/extended/SmallCodes.h"

#include "KXScanCode.h"
#include "detection/CodeDetectInferenceCalculator.h"
#include "detection/ScalePasses.h"
#include "foundation/Log.h"
#include "foundation/Timing.h"

#include <algorithm>
#include <climits>
#include <limits>

namespace kx {

namespace {

constexpr int kInputWidth = CodeDetectInferenceCalculator::kInputWidth;
constexpr int kInputHeight = CodeDetectInferenceCalculator::kInputHeight;

// The extra passes' time, from the first of them.
class PassBudget
{
public:
	explicit PassBudget(int ms) : ms_(ms), start_(Now()) {}
	bool left() const { return ms_ >= 0 && ElapsedMs(start_, Now()) < double(ms_); }

private:
	int ms_;
	TimeStamp start_;
};

cv::Point2f CentreOf(const cv::Rect2f& b)
{
	return {b.x + 0.5f * b.width, b.y + 0.5f * b.height};
}

// Whether inner is a smaller box inside outer: another code on the same sheet.
bool Holds(const cv::Rect2f& outer, const cv::Rect2f& inner)
{
	return inner.area() < 0.5f * outer.area() && outer.contains(CentreOf(inner));
}

bool HoldsSeveral(const std::vector<Candidate>& kept, size_t i)
{
	int held = 0;
	for (size_t j = 0; j < kept.size() && held < 2; ++j)
		held += j != i && Holds(kept[i].box, kept[j].box);
	return held >= 2;
}

// Runs the detector on each area while the budget lasts; false when the frame was cancelled.
bool RunAreas(const cv::Mat& frame, const std::vector<cv::Rect>& areas, const PassBudget& budget,
              std::vector<Candidate>& cells, int& passes)
{
	for (const cv::Rect& area : areas) {
		if (!budget.left())
			return true;
		if (!DetectArea(frame, area, kSmallCodes.minScore, kSmallCodes.innerEdge, cells))
			return !g_cancelRun.load();
		++passes;
	}
	return true;
}

// A frame the detector would see finely enough turned its best way round has no tiles (a portrait
// 720 x 1280 frame is a 1280 x 720 one turned); a level runs where it sees finer than the whole pass.
std::vector<cv::Rect> LevelTiles(cv::Size frame, float level)
{
	const cv::Rect all(0, 0, frame.width, frame.height);
	const float whole = CodeDetectInferenceCalculator::ScaleOf(frame.width, frame.height);
	if (AreaScale(all) > kSmallCodes.maxWholeScale || level < kSmallCodes.minGain * whole)
		return {};
	return TileAreas(all, level, kSmallCodes.overlap);
}

// A finer level looks only where the coarser one kept boxes that were small at its scale: small
// codes come several together, and a lone small box is more often texture.
std::vector<cv::Rect> WhereSmall(const std::vector<cv::Rect>& tiles, const std::vector<Candidate>& kept, float scale)
{
	std::vector<cv::Rect> chosen;
	for (const cv::Rect& t : tiles) {
		const auto small = std::count_if(kept.begin(), kept.end(), [&](const Candidate& c) {
			return c.score >= kSmallCodes.wholeScore
			       && std::max(c.box.width, c.box.height) * scale <= kSmallCodes.smallSide
			       && t.contains(CentreOf(c.box));
		});
		if (small >= kSmallCodes.signCount)
			chosen.push_back(t);
	}
	return chosen;
}

// Every level's tiles, coarsest first, each finer one where the coarser found small codes.
bool RunLevels(const cv::Mat& frame, const PassBudget& budget, std::vector<Candidate>& cells, int& passes)
{
	float seen = 0.0f;
	for (float level : kSmallCodes.levels) {
		std::vector<cv::Rect> tiles = LevelTiles(frame.size(), level);
		if (tiles.empty())
			continue;
		if (seen > 0.0f)
			tiles = WhereSmall(tiles, Suppress(cells, kSmallCodes.iou, kSmallCodes.minScore), seen);
		if (!RunAreas(frame, tiles, budget, cells, passes))
			return false;
		seen = level;
	}
	return true;
}

// The box grown on every side, and to at least the input's size at the inner scale, within the frame.
cv::Rect InnerArea(const cv::Rect2f& box, cv::Size frame)
{
	const cv::Point2f c = CentreOf(box);
	const bool turned = box.height > box.width;
	const float grown = 1.0f + 2.0f * kSmallCodes.innerGrowth;
	const float w = std::max(box.width * grown, float(turned ? kInputHeight : kInputWidth) / kSmallCodes.innerScale);
	const float h = std::max(box.height * grown, float(turned ? kInputWidth : kInputHeight) / kSmallCodes.innerScale);
	return cv::Rect(int(c.x - 0.5f * w), int(c.y - 0.5f * h), int(w), int(h))
	       & cv::Rect(0, 0, frame.width, frame.height);
}

// The areas inside the boxes that hold several codes, the largest first, each once.
std::vector<cv::Rect> HolderAreas(const std::vector<Candidate>& kept, cv::Size frame)
{
	std::vector<cv::Rect> holders, areas;
	for (size_t i = 0; i < kept.size(); ++i)
		if (HoldsSeveral(kept, i))
			holders.push_back(InnerArea(kept[i].box, frame));
	std::stable_sort(holders.begin(), holders.end(),
	                 [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
	for (const cv::Rect& h : holders)
		if (std::none_of(areas.begin(), areas.end(),
		                 [&](const cv::Rect& a) { return (a & h).area() >= 0.9 * h.area(); }))
			areas.push_back(h);
	return areas;
}

bool RunInnerPasses(const cv::Mat& frame, const std::vector<Candidate>& kept, const PassBudget& budget,
                    std::vector<Candidate>& cells, int& passes)
{
	// A look inside that sees hardly finer than the whole pass shows nothing new: a small frame's,
	// or one over most of the frame (a close-up code, or a sheet the tiles have seen finer).
	const float whole = CodeDetectInferenceCalculator::ScaleOf(frame.cols, frame.rows);
	for (const cv::Rect& area : HolderAreas(kept, frame.size())) {
		if (std::min(AreaScale(area), kSmallCodes.innerScale) < kSmallCodes.minGain * whole)
			continue;
		std::vector<cv::Rect> tiles = TileAreas(area, kSmallCodes.innerScale, kSmallCodes.overlap);
		if (tiles.empty())
			tiles.push_back(area);
		if (!RunAreas(frame, tiles, budget, cells, passes))
			return false;
	}
	return true;
}

int CentreDistance(const cv::Rect2f& b, cv::Size frame)
{
	const double dx = double(b.x + 0.5f * b.width) - frame.width / 2;
	const double dy = double(b.y + 0.5f * b.height) - frame.height / 2;
	const double d = dx * dx + dy * dy;
	return d >= double(INT_MAX) ? INT_MAX : int(d);
}

float Overlap(const cv::Rect2f& a, const cv::Rect& b)
{
	return CodeDetectPostprocesCalculator().CalculateOverlap(a.x, a.y, a.x + a.width, a.y + a.height, float(b.x),
	                                                         float(b.y), float(b.x + b.width), float(b.y + b.height));
}

// The boxes to decode after the whole pass's own regions (own: their boxes), best first and those
// holding several codes last; without any the most central box leads.
std::vector<Candidate> Ordered(const std::vector<Candidate>& kept, const std::vector<cv::Rect>& own, cv::Size frame)
{
	std::vector<Candidate> codes, holders;
	for (size_t i = 0; i < kept.size(); ++i)
		if (std::none_of(own.begin(), own.end(),
		                 [&](const cv::Rect& o) { return Overlap(kept[i].box, o) > kSmallCodes.iou; }))
			(HoldsSeveral(kept, i) ? holders : codes).push_back(kept[i]);
	codes.insert(codes.end(), holders.begin(), holders.end());
	if (own.empty() && !codes.empty()) {
		const auto central = std::min_element(codes.begin(), codes.end(), [&](const Candidate& a, const Candidate& b) {
			return CentreDistance(a.box, frame) < CentreDistance(b.box, frame);
		});
		std::rotate(codes.begin(), central, central + 1);
	}
	return codes;
}

// The whole pass's regions stay first and as they were, read as without the option; what the other
// passes add follows them.
void PlaceRegions(FrameScan& frame, FrameJob& job, const std::vector<Candidate>& kept, int maxRegions)
{
	const size_t own = frame.regions.size();
	std::vector<Candidate> ordered = Ordered(kept, job.boxes, frame.frame.size());
	ordered.resize(std::min(ordered.size(), size_t(std::max(0, maxRegions - int(own)))));
	std::vector<cv::Rect2f> boxes;
	for (const Candidate& c : ordered)
		boxes.push_back(c.box);
	frame.wholePassRegions = own;
	frame.scores.assign(own, std::numeric_limits<float>::infinity());
	for (size_t i : AppendRegions(frame.frame, boxes, kSmallCodes.border, job.boxes, frame.crops, frame.regions))
		frame.scores.push_back(ordered[i].score);
}

} // namespace

int DetectSmallCodes(FrameScan& frame, FrameJob& job, const ScanRequest& request, std::vector<Candidate> cells)
{
	const PassBudget budget(request.smallCodesBudgetMs);
	int passes = 1;
	if (!RunLevels(frame.frame, budget, cells, passes))
		return -1;
	std::vector<Candidate> kept = Suppress(cells, kSmallCodes.iou, kSmallCodes.minScore);
	const int before = passes;
	if (!RunInnerPasses(frame.frame, kept, budget, cells, passes))
		return -1;
	if (passes > before)
		kept = Suppress(std::move(cells), kSmallCodes.iou, kSmallCodes.minScore);
	KX_LOGD("small codes: %d detector passes, %d boxes", passes, int(kept.size()));
	PlaceRegions(frame, job, kept, request.maxRegions);
	return passes;
}

} // namespace kx
