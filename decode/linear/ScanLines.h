// SPDX-License-Identifier: Apache-2.0
#pragma once

// Linear codes read along lines across their bars: where the bars' direction is known, a few
// lines at even offsets instead of the library's search of every row and rotation.

#include "decode/RegionDecode.h"

#include <opencv2/core.hpp>

namespace kx {

// Lines across the bars of a linear code in an image.
struct BarLines
{
	cv::RotatedRect box; // image pixels; its width runs across the bars, along its angle
	int count = 12;      // lines, at even offsets over the box's height
};

// The lines through box, lengthened at both ends by a quiet zone, each averaged over a few pixels
// along the bars; when they hold a code's pattern of bars (many, of a few widths: codeLike, the
// evidence for a slower read of the box), they are read as the rows of one image by the library's
// readers with hints (linear formats, try harder: every row), as they are and cut at their local
// levels, each line alone (the library's, and for retail codes also by the distances between
// similar edges, decode/linear/RetailLine.h): the text most lines give counts when hints.minLineCount()
// lines give it and no other text half as many; its corners are its stretch of the box over the
// box's whole height, in the image's pixels.
bool ReadAcrossBars(const cv::Mat& gray, const BarLines& lines, const ZXing::DecodeHints& hints, DecodedText& out,
                    bool* codeLike = nullptr);

// How the rows of an image voted: none gave a text, most gave one text, or two texts each had
// many rows (a misread the check digit let through).
enum class RowVote
{
	None,
	Winner,
	Split
};

// count rows of an upright image (bars vertical), evenly over its height, each read alone as
// ReadAcrossBars reads its lines, with the retail reader too: what they vote for.
RowVote VoteRows(const cv::Mat& upright, const ZXing::DecodeHints& hints, int count, DecodedText& winner);

// The box with its quiet zones turned upright (bars vertical), at most maxSide pixels long;
// toImage maps its pixels into the image's.
cv::Mat UprightBars(const cv::Mat& gray, const cv::RotatedRect& box, int maxSide, cv::Matx33d& toImage);

} // namespace kx
