// SPDX-License-Identifier: Apache-2.0
#include "decode/linear/ScanLines.h"

#include "decode/linear/RetailLine.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace kx {

namespace {

// A box from the detector or the bar analysis ends about at the outer bars: the quiet zones
// (up to 11 modules) lie beyond it.
constexpr float kQuietShare = 0.15f;
constexpr float kQuietPixels = 6.f;
// Samples along a line: one a pixel (more read fewer of the test photos), fewer on long lines.
constexpr float kMaxSamples = 2400.f;
// Lines cover this share of the box's height (its ends may be digits or the box's slack).
constexpr float kLineSpread = 0.84f;
constexpr int kMaxLines = 64;
// Boxes beyond any picture's size are refused rather than sampled.
constexpr float kMaxBoxSide = 65536.f;
// A dark run at the image's edge longer than this share of the line is not taken for its border.
constexpr float kEdgeRunShare = 0.05f;
// The level range below which a stretch is flat paper.
constexpr int kFlatRange = 10;
// A code's lines: this many runs at least (a three-letter Codabar has 23), the 80th percentile
// of their widths between these multiples of the 20th.
constexpr int kMinCodeRuns = 24;
constexpr float kMinRunSpread = 1.8f;
constexpr float kMaxRunSpread = 6.f;
// Degrees from a right angle within which an upright area is copied.
constexpr float kCopiedTurn = 3.f;

struct Frame2D
{
	cv::Point2f centre, across, along;
	float box = 0, length = 0, height = 0; // the box's width, that lengthened by its quiet zones, its height

	cv::Point2f at(float u, float v) const { return centre + across * u + along * v; }
};

// A box whose every number is finite and whose sides are positive and at most a line's samples.
bool Usable(const cv::RotatedRect& box)
{
	const float v[] = {box.center.x, box.center.y, box.size.width, box.size.height, box.angle};
	return std::all_of(std::begin(v), std::end(v), [](float x) { return std::isfinite(x); }) && box.size.width > 0.f
	       && box.size.height > 0.f && box.size.width <= kMaxBoxSide && box.size.height <= kMaxBoxSide;
}

Frame2D FrameOf(const cv::RotatedRect& box)
{
	Frame2D f;
	const float angle = box.angle * float(CV_PI) / 180.f;
	f.centre = box.center;
	f.across = cv::Point2f(std::cos(angle), std::sin(angle));
	f.along = cv::Point2f(-f.across.y, f.across.x);
	f.box = box.size.width;
	f.length = box.size.width * (1.f + 2.f * kQuietShare) + 2.f * kQuietPixels;
	f.height = std::max(1.f, box.size.height);
	return f;
}

float Bilinear(const cv::Mat& g, cv::Point2f p)
{
	const float x = std::min(std::max(p.x, 0.f), float(g.cols - 1)),
				y = std::min(std::max(p.y, 0.f), float(g.rows - 1));
	const int x0 = std::min(int(x), std::max(0, g.cols - 2)), y0 = std::min(int(y), std::max(0, g.rows - 2));
	const int x1 = std::min(x0 + 1, g.cols - 1), y1 = std::min(y0 + 1, g.rows - 1);
	const float fx = x - float(x0), fy = y - float(y0);
	const float top = g.at<uint8_t>(y0, x0) * (1.f - fx) + g.at<uint8_t>(y0, x1) * fx;
	const float bottom = g.at<uint8_t>(y1, x0) * (1.f - fx) + g.at<uint8_t>(y1, x1) * fx;
	return top * (1.f - fy) + bottom * fy;
}

bool Inside(const cv::Mat& g, cv::Point2f p)
{
	return p.x >= 0.f && p.y >= 0.f && p.x <= float(g.cols - 1) && p.y <= float(g.rows - 1);
}

// A line that leaves the image ends in a run whose width the reader cannot measure: the samples
// beyond the image, and a short dark run at its edge, count as quiet zone (a code photographed to
// its last bar, a screenshot's dark border). Light and dark are those of the box's own stretch.
void QuietBeyondImage(uint8_t* line, const std::vector<uint8_t>& inside, int boxFrom, int boxTo)
{
	std::vector<uint8_t> seen;
	for (int x = boxFrom; x < boxTo; ++x)
		if (inside[size_t(x)])
			seen.push_back(line[x]);
	const int n = int(inside.size());
	if (seen.empty() || std::all_of(inside.begin(), inside.end(), [](uint8_t in) { return in != 0; }))
		return;
	std::sort(seen.begin(), seen.end());
	const uint8_t light = seen[seen.size() * 19 / 20], mid = uint8_t((int(seen[seen.size() / 20]) + int(light)) / 2);
	const int longest = std::max(1, int(kEdgeRunShare * float(n)));
	for (int end = 0; end < 2; ++end) {
		const int step = end ? -1 : 1;
		int x = end ? n - 1 : 0;
		if (inside[size_t(x)])
			continue;
		for (; x >= 0 && x < n && !inside[size_t(x)]; x += step)
			line[x] = light;
		int run = 0;
		while (x + run * step >= 0 && x + run * step < n && line[x + run * step] < mid && run <= longest)
			++run;
		for (int k = 0; run <= longest && k < run; ++k)
			line[x + k * step] = light;
	}
}

// Row i: the line at its offset, each sample the mean of three a pixel apart along the bars.
cv::Mat SampleLines(const cv::Mat& gray, const Frame2D& f, int count, float perPixel)
{
	const int width = std::max(8, int(f.length * perPixel));
	cv::Mat rows(count, width, CV_8UC1);
	std::vector<uint8_t> inside(size_t(width), 0);
	for (int i = 0; i < count; ++i) {
		const float v = (-0.5f + (float(i) + 0.5f) / float(count)) * kLineSpread * f.height;
		// Lines start on a pixel: along a row or a column they then sample pixels, not the blur
		// between two of them that makes a module of two pixels three.
		const cv::Point2f start = f.at(-0.5f * f.length, v);
		const cv::Point2f shift = cv::Point2f(std::round(start.x), std::round(start.y)) - start;
		uint8_t* out = rows.ptr<uint8_t>(i);
		for (int x = 0; x < width; ++x) {
			const float u = float(x) / perPixel - 0.5f * f.length;
			const cv::Point2f p = f.at(u, v) + shift;
			const float sum = Bilinear(gray, p - f.along) + Bilinear(gray, p) + Bilinear(gray, p + f.along);
			out[x] = cv::saturate_cast<uint8_t>(sum / 3.f);
			inside[size_t(x)] = Inside(gray, p);
		}
		const float quiet = 0.5f * (f.length - f.box) * perPixel;
		QuietBeyondImage(out, inside, int(quiet), width - int(quiet));
	}
	return rows;
}

// The lines cut at the middle of their local light and dark levels: the library's threshold
// for a line comes from its whole histogram, which glare or a dark object beside the code
// pulls away from the code's own levels.
cv::Mat LocalThreshold(const cv::Mat& rows)
{
	cv::Mat light, dark;
	LocalLevels(rows, light, dark);
	cv::Mat out(rows.size(), CV_8UC1);
	for (int y = 0; y < rows.rows; ++y)
		for (int x = 0; x < rows.cols; ++x) {
			const int hi = light.at<uint8_t>(y, x), lo = dark.at<uint8_t>(y, x);
			out.at<uint8_t>(y, x) = hi - lo < kFlatRange || 2 * rows.at<uint8_t>(y, x) > hi + lo ? 255 : 0;
		}
	return out;
}

bool SameText(const DecodedText& a, const DecodedText& b)
{
	return a.text == b.text && a.format == b.format;
}

// The runs of one cut line between its quiet zones, without the first, which the box may cut.
std::vector<int> Runs(const uint8_t* line, int from, int to)
{
	std::vector<int> runs;
	int n = 0;
	for (int x = from; x < to; ++x, ++n)
		if (x > from && line[x] != line[x - 1]) {
			runs.push_back(n);
			n = 0;
		}
	if (!runs.empty())
		runs.erase(runs.begin());
	return runs;
}

// Whether the cut lines, on the median line, hold a code's pattern: many bars and spaces of a
// few widths (narrow and wide, or one to six modules). Stripes and grids have runs of one width,
// texture runs of every width.
bool CodeLike(const cv::Mat& cut, int quiet)
{
	std::vector<int> counts;
	std::vector<float> spreads;
	for (int y = 0; y < cut.rows; ++y) {
		std::vector<int> runs = Runs(cut.ptr<uint8_t>(y), quiet, cut.cols - quiet);
		counts.push_back(int(runs.size()));
		std::sort(runs.begin(), runs.end());
		spreads.push_back(
			runs.size() < 5 ? 0.f : float(runs[runs.size() * 8 / 10]) / float(std::max(1, runs[runs.size() * 2 / 10])));
	}
	if (counts.empty())
		return false;
	std::nth_element(counts.begin(), counts.begin() + std::ptrdiff_t(counts.size() / 2), counts.end());
	std::nth_element(spreads.begin(), spreads.begin() + std::ptrdiff_t(spreads.size() / 2), spreads.end());
	const float spread = spreads[spreads.size() / 2];
	return counts[counts.size() / 2] >= kMinCodeRuns && spread >= kMinRunSpread && spread <= kMaxRunSpread;
}

// The texts one line gives: the library's as it is and cut, the retail reader's as it is.
std::vector<DecodedText> LineTexts(const cv::Mat& rows, const cv::Mat& cut, int y, const ZXing::DecodeHints& one)
{
	std::vector<DecodedText> texts = DecodeWholeImage(rows.row(y), one);
	auto add = [&](const DecodedText& t) {
		if (std::none_of(texts.begin(), texts.end(), [&](const DecodedText& l) { return SameText(l, t); }))
			texts.push_back(t);
	};
	for (const DecodedText& t : DecodeWholeImage(cut.row(y), one))
		add(t);
	DecodedText retail;
	if (one.hasFormat(ZXing::BarcodeFormat::EAN13) && ReadRetailLine(rows.ptr<uint8_t>(y), rows.cols, retail))
		add(retail);
	return texts;
}

// Each line read alone (one vote a line for each text it gives): the text the most lines give,
// when hints.minLineCount() lines give it and no other text half as many. A blurred line now and
// then decodes into another text that passes the check digit, and the library's own count of
// agreeing lines took such a text when a few lines repeated it.
RowVote Vote(const cv::Mat& rows, const cv::Mat& cut, const ZXing::DecodeHints& hints, DecodedText& out)
{
	ZXing::DecodeHints one = hints;
	one.setMinLineCount(1);
	std::vector<std::pair<DecodedText, int>> tally;
	for (int y = 0; y < rows.rows; ++y)
		for (const DecodedText& t : LineTexts(rows, cut, y, one)) {
			auto it = std::find_if(tally.begin(), tally.end(), [&](const auto& v) { return SameText(v.first, t); });
			if (it == tally.end())
				tally.emplace_back(t, 1);
			else
				++it->second;
		}
	std::stable_sort(tally.begin(), tally.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
	if (tally.size() > 1 && 2 * tally[1].second >= tally[0].second)
		return RowVote::Split;
	if (tally.empty() || tally[0].second < std::max(1, int(hints.minLineCount())))
		return RowVote::None;
	out = tally[0].first;
	return RowVote::Winner;
}

// The symbol's stretch of the box, its top-left first as the reader saw it (a symbol read right
// to left lies upside down in the box).
void Corners(const Frame2D& f, float perPixel, const DecodedText& read, cv::Point2f out[4])
{
	const float start = read.corners[0].x / perPixel - 0.5f * f.length;
	const float end = read.corners[1].x / perPixel - 0.5f * f.length;
	const float top = (start <= end ? -0.5f : 0.5f) * f.height;
	out[0] = f.at(start, top);
	out[1] = f.at(end, top);
	out[2] = f.at(end, -top);
	out[3] = f.at(start, -top);
}

// The level of the image's paper: the 95th percentile of a sparse sample of it.
int LightLevel(const cv::Mat& gray)
{
	int histogram[256] = {};
	int n = 0;
	const int step = std::max(1, std::min(gray.cols, gray.rows) / 64);
	for (int y = 0; y < gray.rows; y += step)
		for (int x = 0; x < gray.cols; x += step, ++n)
			++histogram[gray.at<uint8_t>(y, x)];
	int level = 255;
	for (int below = n; level > 0 && (below -= histogram[level]) > n * 95 / 100;)
		--level;
	return level;
}

} // namespace

bool ReadAcrossBars(const cv::Mat& gray, const BarLines& lines, const ZXing::DecodeHints& hints, DecodedText& out,
                    bool* codeLike)
{
	if (codeLike)
		*codeLike = false;
	if (gray.empty() || gray.type() != CV_8UC1 || lines.count <= 0 || !Usable(lines.box))
		return false;
	const Frame2D f = FrameOf(lines.box);
	const float perPixel = std::min(1.f, kMaxSamples / f.length);
	const cv::Mat rows = SampleLines(gray, f, std::min(lines.count, kMaxLines), perPixel);
	const cv::Mat cut = LocalThreshold(rows);
	// Lines without a code's pattern are not read: most bars of a frame are its texture.
	if (!CodeLike(cut, int(0.5f * (f.length - f.box) * perPixel)))
		return false;
	if (codeLike)
		*codeLike = true;
	DecodedText voted;
	if (Vote(rows, cut, hints, voted) != RowVote::Winner)
		return false;
	out = voted;
	Corners(f, perPixel, voted, out.corners);
	return true;
}

RowVote VoteRows(const cv::Mat& upright, const ZXing::DecodeHints& hints, int count, DecodedText& winner)
{
	if (upright.empty() || upright.type() != CV_8UC1 || count <= 0)
		return RowVote::None;
	cv::Mat rows(std::min(count, upright.rows), upright.cols, CV_8UC1);
	for (int i = 0; i < rows.rows; ++i) {
		const float v = (0.5f + (-0.5f + (float(i) + 0.5f) / float(rows.rows)) * kLineSpread) * float(upright.rows);
		upright.row(std::min(upright.rows - 1, int(v))).copyTo(rows.row(i));
	}
	return Vote(rows, LocalThreshold(rows), hints, winner);
}

cv::Mat UprightBars(const cv::Mat& gray, const cv::RotatedRect& box, int maxSide, cv::Matx33d& toImage)
{
	if (gray.empty() || gray.type() != CV_8UC1 || !Usable(box) || maxSide <= 0)
		return cv::Mat();
	// Bars within a few degrees of a right angle are copied, not resampled: resampling blurs
	// modules of a pixel or two, and lines within the library's tolerance read them as they are.
	cv::RotatedRect turned = box;
	const float right = 90.f * std::round(box.angle / 90.f);
	const bool copied = std::fabs(box.angle - right) <= kCopiedTurn;
	if (copied)
		turned.angle = right;
	const Frame2D f = FrameOf(turned);
	const float height = f.height * (1.f + 2.f * kQuietShare) + 2.f * kQuietPixels;
	const float k = std::min(1.f, float(maxSide) / std::max(f.length, height));
	const cv::Size size(std::max(1, int(f.length * k)), std::max(1, int(height * k)));
	// Output pixel (x, y) comes from centre + across (x / k - length / 2) + along (y / k - height / 2).
	const cv::Point2f a = f.across / k, b = f.along / k;
	cv::Point2f o = f.at(-0.5f * f.length, -0.5f * height);
	if (copied && k == 1.f)
		o = cv::Point2f(std::round(o.x), std::round(o.y));
	toImage = cv::Matx33d(a.x, b.x, o.x, a.y, b.y, o.y, 0, 0, 1);
	const cv::Matx23d m(a.x, b.x, o.x, a.y, b.y, o.y);
	cv::Mat upright;
	const int interpolation = copied && k == 1.f ? cv::INTER_NEAREST : cv::INTER_CUBIC;
	// Beyond the image lies paper: a replicated edge would stretch a stacked code's last row into bars.
	cv::warpAffine(gray, upright, cv::Mat(m), size, interpolation | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
	               cv::Scalar(LightLevel(gray)));
	return upright;
}

} // namespace kx
