// SPDX-License-Identifier: Apache-2.0
#include "engine/extended/BarCodes.h"

#include "decode/linear/ScanLines.h"
#include "detection/BarAreas.h"
#include "engine/ImageToFrame.h"
#include "engine/extended/ScanHints.h"

#include <algorithm>

namespace kx {

namespace {

// A linear text the library read in an area upright, held against its rows read each alone:
// kept when they agree or give nothing, the rows' text when most give another, none when two
// texts split them.
bool Checked(const cv::Mat& upright, DecodedText& text)
{
	DecodedText voted;
	switch (VoteRows(upright, LinearHints(), kCheckedRows, voted)) {
	case RowVote::Split: return false;
	case RowVote::Winner:
		if (voted.text != text.text || voted.format != text.format) {
			const float x0 = voted.corners[0].x, x1 = voted.corners[1].x, h = float(upright.rows - 1);
			text = voted;
			text.corners[0] = {x0, 0.f}, text.corners[1] = {x1, 0.f}, text.corners[2] = {x1, h},
			text.corners[3] = {x0, h};
		}
		return true;
	case RowVote::None: return true;
	}
	return false;
}

bool ReadUpright(const cv::Mat& image, const cv::RotatedRect& box, DecodedText& text)
{
	cv::Matx33d toImage;
	const cv::Mat upright = UprightBars(image, box, kUprightBarSide, toImage);
	const std::vector<DecodedText> texts = DecodeWholeImage(upright, BarAreaHints());
	if (texts.empty())
		return false;
	text = texts.front();
	if (text.format != "PDF417" && !Checked(upright, text))
		return false;
	cv::Point2f corners[4];
	MapCorners(toImage, text.corners, corners);
	std::copy(corners, corners + 4, text.corners);
	return true;
}

// Lines across the area's bars, then, where they show a code's pattern, the area upright.
bool ReadArea(const cv::Mat& image, const BarArea& area, DecodedText& text)
{
	bool codeLike = false;
	return ReadAcrossBars(image, BarLines{area.box}, LinearHints(), text, &codeLike)
	       || (codeLike && ReadUpright(image, area.box, text));
}

} // namespace

bool ReadRegionBars(const cv::Mat& crop, DecodedText& text)
{
	if (crop.empty() || crop.type() != CV_8UC1)
		return false;
	for (const BarArea& area : FindBarAreas(crop, kRegionBarAreas))
		if (ReadArea(crop, area, text))
			return true;
	return false;
}

std::vector<DecodedText> BarCodesIn(const cv::Mat& image, int maxSymbols)
{
	std::vector<DecodedText> texts;
	if (image.empty() || image.type() != CV_8UC1)
		return texts;
	for (const BarArea& area : FindBarAreas(image, kFrameBarAreas)) {
		if (int(texts.size()) >= maxSymbols)
			break;
		DecodedText text;
		if (ReadArea(image, area, text))
			texts.push_back(text);
	}
	if (texts.empty() && image.total() <= size_t(kSmallBarImage)) {
		ZXing::DecodeHints whole = BarAreaHints();
		whole.setTryRotate(true);
		texts = DecodeWholeImage(image, whole);
	}
	return texts;
}

} // namespace kx
