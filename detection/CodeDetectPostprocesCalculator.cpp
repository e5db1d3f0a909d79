// SPDX-License-Identifier: Apache-2.0
#include "detection/CodeDetectPostprocesCalculator.h"

#include "foundation/Log.h"
#include "foundation/Timing.h"
#include "inference/NetworkTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <set>

namespace {

constexpr int kCellValues = kx::net::kCodeDetect.outputs[0].c;
constexpr double kScoreThreshold = -0.8473; // logit of 0.3
constexpr float kNmsThreshold = 0.0f;
constexpr int kMaxExamined = 1000;
constexpr float kBorder = 8.0f;

struct Head
{
	int offset;
	int gridRows;
	int gridCols;
	int stride;
};

constexpr const kx::net::Geometry& kNet = kx::net::kCodeDetect;

constexpr Head HeadOf(int i)
{
	return {int(kNet.OutputStart(i)), kNet.outputs[i].h, kNet.outputs[i].w, kNet.strides[i]};
}

constexpr Head kHeads[3] = {HeadOf(0), HeadOf(1), HeadOf(2)};

// Hands each cell of one head scoring at least threshold to emit, as x, y, width, height in
// network-input pixels and its score; returns how many.
template <typename Emit>
int DecodeHead(const float* input, int gridRows, int gridCols, int stride, double threshold, Emit emit)
{
	int count = 0;
	for (int r = 0; r < gridRows; ++r) {
		for (int c = 0; c < gridCols; ++c) {
			const float* cell = input + (size_t(r) * gridCols + c) * kCellValues;
			if (!(double(cell[4]) >= threshold))
				continue;
			const float cx = float(stride / 2 + c * stride);
			const float cy = float(stride / 2 + r * stride);
			const float left = std::exp(cell[0]), top = std::exp(cell[1]);
			const float right = std::exp(cell[2]), bottom = std::exp(cell[3]);
			const float box[4] = {cx - left, cy - top, left + right, top + bottom};
			emit(box, cell[4]);
			++count;
		}
	}
	return count;
}

// Intersection over union of two (x, y, w, h) boxes, edges counted inclusively.
float Overlap(double x0, double y0, double w0, double h0, double x1, double y1, double w1, double h1)
{
	float iw = float(std::max(0.0, std::min(x0 + w0, x1 + w1) - std::max(x0, x1) + 1.0));
	float ih = float(std::max(0.0, std::min(y0 + h0, y1 + h1) - std::max(y0, y1) + 1.0));
	float inter = iw * ih;
	float uni = float((w0 + 1.0) * (h0 + 1.0) + (w1 + 1.0) * (h1 + 1.0) - inter);
	return uni > 0.0f ? inter / uni : 0.0f;
}

// A candidate box widened to double, with its right edge as the overlap measure forms it.
struct SortedBox
{
	double x, y, w, h, right;

	static SortedBox Of(const float* b) { return {b[0], b[1], b[2], b[3], double(b[0]) + double(b[2])}; }
};

// The low..high partition step: pivot taken from the left end, holes filled from both ends.
int Partition(std::vector<float>& input, int left, int right, std::vector<int>& indices)
{
	float pivot = input[left];
	int pivotIndex = indices[left];
	int low = left, high = right;
	while (low < high) {
		while (low < high && input[high] <= pivot)
			--high;
		input[low] = input[high];
		indices[low] = indices[high];
		while (low < high && input[low] >= pivot)
			++low;
		input[high] = input[low];
		indices[high] = indices[low];
	}
	input[low] = pivot;
	indices[low] = pivotIndex;
	return low;
}

// The two sides of a partition are independent, so recursing into the smaller one and
// looping on the larger gives the recursive order's result with a logarithmic stack.
void SortRange(std::vector<float>& input, int left, int right, std::vector<int>& indices)
{
	while (left < right) {
		int p = Partition(input, left, right, indices);
		if (p - left < right - p) {
			SortRange(input, left, p - 1, indices);
			left = p + 1;
		} else {
			SortRange(input, p + 1, right, indices);
			right = p - 1;
		}
	}
}

int SaturatedInt(double v)
{
	return v >= double(INT_MAX) ? INT_MAX : static_cast<int>(v);
}

// A candidate mapped back to frame pixels.
struct FrameBox
{
	float x, y, w, h;
};

FrameBox ToFrame(float bx, float by, float bw, float bh, float inv, int cols, int rows)
{
	FrameBox b{std::max(bx * inv, 0.0f), std::max(by * inv, 0.0f), bw * inv, bh * inv};
	if (b.x + b.w > cols)
		b.w = cols - b.x;
	if (b.y + b.h > rows)
		b.h = rows - b.y;
	return b;
}

// The box widened by a quarter on the left and top to 1.5 times its size, cut at the frame
// edge, with even integer sides. Warping cuts its own crop from the frame box, without the even
// sides (CodeDetectWarp.cpp); the two differ in rounding on purpose.
FrameBox Enlarge(float bx, float by, float bw, float bh, float inv, int cols, int rows)
{
	FrameBox e{std::max((bx - 0.25f * bw) * inv, 0.0f), std::max((by - 0.25f * bh) * inv, 0.0f), (1.5f * bw) * inv,
	           (1.5f * bh) * inv};
	if (e.x + e.w > cols)
		e.w = cols - e.x;
	if (e.y + e.h > rows)
		e.h = rows - e.y;
	if (static_cast<int>(e.w) % 2 != 0)
		e.w = e.w - 1;
	if (static_cast<int>(e.h) % 2 != 0)
		e.h = e.h - 1;
	return e;
}

bool IsFinite(const FrameBox& b)
{
	return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.w) && std::isfinite(b.h);
}

cv::Rect_<int> Truncated(const FrameBox& b)
{
	return {static_cast<int>(b.x), static_cast<int>(b.y), static_cast<int>(b.w), static_cast<int>(b.h)};
}

bool InsideBorder(const FrameBox& b, int cols, int rows, float border = kBorder)
{
	return b.x >= border && b.y >= border && b.x + b.w <= cols - border && b.y + b.h <= rows - border;
}

// Squared distance of the box centre from the frame centre, in whole pixels.
int CentreDistance(const FrameBox& b, int cols, int rows)
{
	int dx = static_cast<int>(b.x + 0.5f * b.w) - cols / 2;
	int dy = static_cast<int>(b.y + 0.5f * b.h) - rows / 2;
	return SaturatedInt(double(dx) * dx + double(dy) * dy);
}

// A deep copy of the frame inside rect, limited to the frame itself.
cv::Mat CopyOf(const cv::Mat& frame, const cv::Rect_<int>& rect)
{
	cv::Rect_<int> inside = rect & cv::Rect_<int>(0, 0, frame.cols, frame.rows);
	if (inside.empty())
		return {};
	return frame(inside).clone();
}

void Append(const cv::Mat& frame, const cv::Rect_<int>& box, const ImageResult& region,
            std::vector<cv::Rect_<int>>& boxes, std::vector<cv::Rect_<int>>& zoomBoxes, std::vector<cv::Mat>& crops,
            std::vector<ImageResult>& regions)
{
	boxes.push_back(box);
	zoomBoxes.push_back(box);
	crops.push_back(CopyOf(frame, box));
	regions.push_back(region);
}

// The confident cells of the three heads: boxes (x, y, width, height in network-input pixels),
// scores and classes.
struct Candidates
{
	std::vector<float> boxes, scores;
	std::vector<int> classIds;
};

int CollectCandidates(CodeDetectPostprocesCalculator& calculator, float* output, Candidates& found)
{
	int counts[3];
	for (int h = 0; h < 3; ++h)
		counts[h] = calculator.process(output + kHeads[h].offset, kHeads[h].gridRows, kHeads[h].gridCols,
		                               kHeads[h].stride, found.boxes, found.scores, found.classIds);
	KX_LOGI("validCount0 is %d", counts[0]);
	KX_LOGI("validCount1 is %d", counts[1]);
	KX_LOGI("validCount2 is %d", counts[2]);
	const int n = counts[0] + counts[1] + counts[2];
	KX_LOGI("validCount is: %d", n);
	return n;
}

// The best objectness logit of any cell of the three heads.
float BestScore(const float* output)
{
	float best = -1e30f;
	for (const auto& head : kHeads)
		for (int i = 0; i < head.gridRows * head.gridCols; ++i)
			best = std::max(best, output[head.offset + size_t(i) * kCellValues + 4]);
	return best;
}

// The candidates' indices, best score first; those suppressed by a better box of their class are -1.
std::vector<int> RankAndSuppress(CodeDetectPostprocesCalculator& calculator, Candidates& found, int n)
{
	std::vector<int> order(n);
	std::iota(order.begin(), order.end(), 0);
	calculator.quickSortIndiceInverse(found.scores, 0, n - 1, order);
	for (int category : std::set<int>(found.classIds.begin(), found.classIds.end()))
		calculator.nms(n, found.boxes, found.classIds, order, category, kNmsThreshold);
	return order;
}

// Fills the region of candidate c (frame box b): both boxes and the enlarged crop's pixels.
// False when the enlargement is not finite or leaves nothing.
bool CropRegion(const cv::Mat& frame, const float* c, const FrameBox& b, float inv, int cols, int rows,
                ImageResult& region)
{
	const FrameBox e = Enlarge(c[0], c[1], c[2], c[3], inv, cols, rows);
	KX_LOGI("enlargeX = %.03f, enlargeY = %.03f, enlargeW = %.03f, h = %.03f", e.x, e.y, e.w, e.h);
	if (!IsFinite(e))
		return false;
	cv::Mat enlarged = CopyOf(frame, Truncated(e) & cv::Rect_<int>(0, 0, cols, rows));
	// A box under 2 pixels wide or high has nothing left once its enlargement is made even.
	if (enlarged.empty())
		return false;
	const cv::Rect crop(static_cast<int>(e.x), static_cast<int>(e.y), enlarged.cols, enlarged.rows);
	PlaceRegion(region, Truncated(b), crop);
	region.image = enlarged;
	return true;
}

// The boxes post-processing keeps, in the order it keeps them: every box, the most central one
// alone (centre mode), or the most central one followed by every other (every mode).
class Selection
{
public:
	Selection(const cv::Mat& frame, std::vector<cv::Rect_<int>>& boxes, std::vector<cv::Rect_<int>>& zoomBoxes,
	          std::vector<cv::Mat>& crops, std::vector<ImageResult>& regions, bool centreMode, bool every)
		: frame_(frame),
		  boxes_(boxes),
		  zoomBoxes_(zoomBoxes),
		  crops_(crops),
		  regions_(regions),
		  centreMode_(centreMode),
		  every_(every)
	{}

	// Candidate c (network-input pixels), in score order.
	void consider(const float* c, float inv)
	{
		const FrameBox b = ToFrame(c[0], c[1], c[2], c[3], inv, frame_.cols, frame_.rows);
		KX_LOGI("x = %.03f, y = %.03f, w = %.03f, h = %.03f", b.x, b.y, b.w, b.h);
		if (!IsFinite(b))
			return;
		bool closer = true;
		if (centreMode_) {
			// A closer box blocks farther ones even when it fails the border test itself.
			const int d = CentreDistance(b, frame_.cols, frame_.rows);
			closer = d <= bestDistance_;
			if (!closer && !every_)
				return;
			if (closer)
				bestDistance_ = d;
		}
		if (!InsideBorder(b, frame_.cols, frame_.rows))
			return;
		ImageResult candidate;
		ImageResult& target = every_ ? candidate : region_;
		if (!CropRegion(frame_, c, b, inv, frame_.cols, frame_.rows, target))
			return;
		keep(Truncated(b), target, closer);
	}

	void finish()
	{
		if (centreMode_ && chosen_.width != 0 && chosen_.height != 0)
			Append(frame_, chosen_, region_, boxes_, zoomBoxes_, crops_, regions_);
		// The others follow the central region; the zoom goes by the central one alone.
		std::vector<cv::Rect_<int>> noZoom;
		for (int i = 0; i < int(others_.size()) && chosenIndex_ >= 0; ++i)
			if (i != chosenIndex_)
				Append(frame_, others_[i].second, others_[i].first, boxes_, noZoom, crops_, regions_);
	}

private:
	void keep(const cv::Rect_<int>& r, ImageResult& target, bool closer)
	{
		if (every_) {
			if (closer) {
				region_ = target;
				chosen_ = r;
				chosenIndex_ = int(others_.size());
			}
			others_.emplace_back(std::move(target), r);
		} else if (centreMode_) {
			chosen_ = r;
		} else {
			Append(frame_, r, region_, boxes_, zoomBoxes_, crops_, regions_);
		}
	}

	const cv::Mat& frame_;
	std::vector<cv::Rect_<int>>& boxes_;
	std::vector<cv::Rect_<int>>& zoomBoxes_;
	std::vector<cv::Mat>& crops_;
	std::vector<ImageResult>& regions_;
	const bool centreMode_;
	const bool every_;
	ImageResult region_;
	cv::Rect_<int> chosen_;
	int bestDistance_ = INT_MAX;
	std::vector<std::pair<ImageResult, cv::Rect_<int>>> others_;
	int chosenIndex_ = -1;
};

} // namespace

int compare(const void* a, const void* b)
{
	float diff = *static_cast<const float*>(a) - *static_cast<const float*>(b);
	if (!(diff > float(INT_MIN)))
		return diff != diff ? 0 : INT_MIN;
	return diff >= float(INT_MAX) ? INT_MAX : static_cast<int>(diff);
}

int CodeDetectPostprocesCalculator::process(float* input, int gridRows, int gridCols, int stride,
                                            std::vector<float>& boxes, std::vector<float>& scores,
                                            std::vector<int>& classIds)
{
	return DecodeHead(input, gridRows, gridCols, stride, kScoreThreshold, [&](const float* box, float score) {
		boxes.insert(boxes.end(), box, box + 4);
		scores.push_back(score);
		classIds.push_back(0);
	});
}

int CodeDetectPostprocesCalculator::quickSortIndiceInverse(std::vector<float>& input, int left, int right,
                                                           std::vector<int>& indices)
{
	right = std::min(right, int(std::min(input.size(), indices.size())) - 1);
	if (left < 0 || left >= right)
		return left;
	int p = Partition(input, left, right, indices);
	SortRange(input, left, p - 1, indices);
	SortRange(input, p + 1, right, indices);
	return p;
}

int CodeDetectPostprocesCalculator::nms(int validCount, std::vector<float>& outputLocations, std::vector<int> classIds,
                                        std::vector<int>& order, int filterId, float threshold)
{
	validCount = std::min(validCount, int(order.size()));
	auto valid = [&](int n) {
		return n >= 0 && size_t(n) < classIds.size() && size_t(n) * 4 + 3 < outputLocations.size();
	};
	// The boxes in sorted order, so that the inner loop reads memory in sequence.
	std::vector<SortedBox> sorted(validCount);
	for (int i = 0; i < validCount; ++i)
		if (valid(order[i]))
			sorted[i] = SortedBox::Of(&outputLocations[size_t(order[i]) * 4]);
	// Boxes apart along x overlap by 0, which no threshold of 0 or more exceeds.
	const bool rejectApart = threshold >= 0.0f;
	for (int i = 0; i < validCount; ++i) {
		const int n = order[i];
		if (!valid(n) || classIds[n] != filterId)
			continue;
		const SortedBox& a = sorted[i];
		for (int j = i + 1; j < validCount; ++j) {
			if (!valid(order[j]))
				continue;
			const SortedBox& b = sorted[j];
			if (rejectApart && std::min(a.right, b.right) - std::max(a.x, b.x) + 1.0 <= 0.0)
				continue;
			if (Overlap(a.x, a.y, a.w, a.h, b.x, b.y, b.w, b.h) > threshold)
				order[j] = -1;
		}
	}
	return 0;
}

float CodeDetectPostprocesCalculator::CalculateOverlap(float xmin0, float ymin0, float xmax0, float ymax0, float xmin1,
                                                       float ymin1, float xmax1, float ymax1)
{
	return Overlap(xmin0, ymin0, double(xmax0) - xmin0, double(ymax0) - ymin0, xmin1, ymin1, double(xmax1) - xmin1,
	               double(ymax1) - ymin1);
}

int CodeDetectPostprocesCalculator::PostProcess(cv::Mat& frame, int cols, int rows, float* output,
                                                std::vector<cv::Rect_<int>>& boxes,
                                                std::vector<cv::Rect_<int>>& zoomBoxes, std::vector<cv::Mat>& crops,
                                                std::vector<ImageResult>& regions, bool centreMode,
                                                bool othersAfterCentre, DetectionEvidence* evidence)
{
	kx::TimeStamp start = kx::Now();
	if (output == nullptr)
		return -1;
	if (frame.empty() || cols < 1 || rows < 1) {
		delete[] output;
		return -1;
	}
	const float ratio = std::min(float(kNet.input.w) / float(cols), float(kNet.input.h) / float(rows));

	Candidates found;
	const int n = CollectCandidates(*this, output, found);
	if (evidence != nullptr) {
		evidence->candidates = n;
		evidence->bestScore = BestScore(output);
	}
	delete[] output;
	if (n < 1) {
		KX_LOGI("no object detect");
		return -1;
	}
	const std::vector<int> order = RankAndSuppress(*this, found, n);
	Selection kept(frame, boxes, zoomBoxes, crops, regions, centreMode, centreMode && othersAfterCentre);
	for (int i = 0; i < n && i < kMaxExamined; ++i)
		if (order[i] != -1)
			kept.consider(&found.boxes[size_t(order[i]) * 4], 1.0f / ratio);
	kept.finish();

	KX_LOGI("the num of qrcode is %d", int(boxes.size()));
	kx::LogStepTime("PostProcess", start);
	return boxes.empty() ? -1 : 0;
}

namespace kx {

void CellsOf(const float* output, float minScore, float scale, std::vector<Candidate>& out)
{
	if (!output || !(scale > 0.0f))
		return;
	const float inv = 1.0f / scale;
	for (const Head& h : kHeads)
		DecodeHead(output + h.offset, h.gridRows, h.gridCols, h.stride, minScore, [&](const float* b, float score) {
			out.push_back({cv::Rect2f(b[0] * inv, b[1] * inv, b[2] * inv, b[3] * inv), score});
		});
}

std::vector<size_t> AppendRegions(const cv::Mat& frame, const std::vector<cv::Rect2f>& found, float border,
                                  std::vector<cv::Rect_<int>>& boxes, std::vector<cv::Mat>& crops,
                                  std::vector<ImageResult>& regions)
{
	std::vector<cv::Rect_<int>> noZoom;
	std::vector<size_t> made;
	for (size_t i = 0; i < found.size(); ++i) {
		const cv::Rect2f& f = found[i];
		const float c[4] = {f.x, f.y, f.width, f.height};
		const FrameBox b = ToFrame(c[0], c[1], c[2], c[3], 1.0f, frame.cols, frame.rows);
		if (!IsFinite(b) || !InsideBorder(b, frame.cols, frame.rows, border))
			continue;
		ImageResult region;
		if (!CropRegion(frame, c, b, 1.0f, frame.cols, frame.rows, region))
			continue;
		Append(frame, Truncated(b), region, boxes, noZoom, crops, regions);
		made.push_back(i);
	}
	return made;
}

} // namespace kx
