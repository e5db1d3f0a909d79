// SPDX-License-Identifier: Apache-2.0
#include "engine/extended/CodeCorners.h"

#include "decode/qr/QrLocator.h"
#include "decode/qr/QrVersion.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// Finds a QR code's corners in the detected crop, warps the crop so that they form an upright
// square inside a margin, and decodes that; map and image are written only once the text is read.
constexpr int kQuietModules = 4;
constexpr int kModulePixels = 4;
// A smaller crop is enlarged before the finder patterns are looked for: they must be several
// pixels a ring.
constexpr int kLocateSide = 160;
constexpr int kMostEnlarged = 4;

} // namespace

bool ReadAtCodeCorners(const RegionHistory& history, const ZXing::DecodeHints& hints, DecodedText& text,
                       Homography& map, cv::Mat* image)
{
	const cv::Mat& crop = history.detected;
	if (crop.empty() || crop.type() != CV_8UC1)
		return false;
	const int shorter = std::min(crop.cols, crop.rows);
	// A shorter side of 100 gives ceil(1.6) = 2 and one of 160 or more gives 1; a side of 20 would
	// need 8 and is held at 4.
	const int up = std::min(kMostEnlarged, std::max(1, int(std::ceil(double(kLocateSide) / shorter))));
	cv::Mat look = crop;
	if (up > 1)
		cv::resize(crop, look, cv::Size(), up, up, cv::INTER_CUBIC);
	qr::QrLocation where;
	if (!qr::LocateQr(look, where))
		return false;
	const float q = float(kQuietModules * kModulePixels);
	const float n = float(qr::Dimension(where.version) * kModulePixels);
	const cv::Point2f to[4] = {{q, q}, {q + n, q}, {q + n, q + n}, {q, q + n}};
	cv::Point2f from[4];
	// The corners were found in the enlarged copy, while the warp samples the crop itself.
	for (int i = 0; i < 4; ++i)
		from[i] = where.corners[i] * (1.0f / float(up));
	const cv::Mat warp = cv::getPerspectiveTransform(from, to);
	const int side = int(n + 2.0f * q);
	cv::Mat upright;
	cv::warpPerspective(crop, upright, warp, cv::Size(side, side), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
	if (!DecodeRegionImage(upright, hints, text))
		return false;
	// Inverted, the warp leads from the upright image back to the crop, and detectedToFrame from
	// there to the frame.
	map = history.detectedToFrame * Homography(cv::Mat(warp.inv()));
	if (image)
		*image = upright;
	return true;
}

} // namespace kx
