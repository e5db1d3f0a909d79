// SPDX-License-Identifier: Apache-2.0
#include "detection/CodeDetectPostprocesCalculator.h"

#include "foundation/Log.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>

namespace {

// Visible fraction of the frame at each level, from no zoom to twenty times.
constexpr float kZoomLevels[20] = {1.00f, 0.95f, 0.90f, 0.85f, 0.80f, 0.75f, 0.70f, 0.65f, 0.60f, 0.55f,
                                   0.50f, 0.45f, 0.40f, 0.35f, 0.30f, 0.25f, 0.20f, 0.15f, 0.10f, 0.05f};

struct Margins
{
	float left, top, right, bottom;
};

// boundingRect treats the extreme points as pixels that belong to the result, so the union is one
// wider and higher than the boxes: a single box with x = 10 and width 20 gives x = 10 and width
// 21.
cv::Rect_<int> UnionOf(const std::vector<cv::Rect_<int>>& boxes)
{
	if (boxes.empty())
		return {};
	std::vector<cv::Point> corners;
	corners.reserve(boxes.size() * 4);
	for (const cv::Rect_<int>& b : boxes) {
		corners.emplace_back(b.x, b.y);
		corners.emplace_back(b.x + b.width, b.y);
		corners.emplace_back(b.x + b.width, b.y + b.height);
		corners.emplace_back(b.x, b.y + b.height);
	}
	return cv::boundingRect(corners);
}

bool BoxesFit(const std::vector<cv::Rect_<int>>& boxes, float view, float maxRatio)
{
	const float perView = 1.0f / view;
	for (const cv::Rect_<int>& b : boxes)
		if (float(std::max(b.width, b.height)) * perView > maxRatio)
			return false;
	return true;
}

} // namespace

int CodeDetectPostprocesCalculator::zoomCalculate(int cols, int rows, std::vector<cv::Rect_<int>>& boxes,
                                                  const QRRatioInfo& ratio, ZoomInfoResult& zoom, bool& flag)
{
	KX_LOGD("QRMaxRatioOfMinEdge is %f", ratio.QRMaxRatioOfMinEdge);
	zoom.bestZoom = 1.0f;
	if (cols < 1 || rows < 1)
		return 0;
	const cv::Rect_<int> u = UnionOf(boxes);
	const Margins frameMargins{float(u.x), float(u.y), float(cols - u.x - u.width), float(rows - u.y - u.height)};
	const float minSide = float(std::min(double(cols), double(rows)));
	const float minMargin = ratio.minMarginRatio;

	std::vector<float> qualified;
	Margins kept{};
	for (float z : kZoomLevels) {
		const float o = 0.5f - 0.5f * z;
		const Margins m{frameMargins.left - o * cols, frameMargins.top - o * rows, frameMargins.right - o * cols,
		                frameMargins.bottom - o * rows};
		// Stronger zooms would cut into the codes too.
		if (m.left < 0 || m.top < 0 || m.right < 0 || m.bottom < 0)
			break;
		const float view = z * minSide;
		if (m.bottom / view >= minMargin && m.right / view >= minMargin && m.left / view >= minMargin
		    && m.top / view >= minMargin && BoxesFit(boxes, view, ratio.QRMaxRatioOfMinEdge)) {
			qualified.push_back(z);
			kept = m;
		}
	}
	if (qualified.empty())
		return 0;
	if (qualified.front() == 1.0f)
		flag = true;
	zoom.bestZoom = qualified.back();
	KX_LOGI("the bestZoom is %f", zoom.bestZoom);
	float margins[4] = {kept.left, kept.top, kept.right, kept.bottom};
	qsort(margins, 4, sizeof(float), compare);
	zoom.marginRatio = margins[3] / (zoom.bestZoom * minSide);
	return 0;
}
