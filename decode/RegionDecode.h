// SPDX-License-Identifier: Apache-2.0
#pragma once

// The decode step of one region image: the first symbol the driver reads in it.

#include <ZXing/Content.h>
#include <ZXing/DecodeHints.h>

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace kx {

struct DecodedText
{
	std::string text;
	std::string format;                                    // zxing-cpp's name of the symbology
	std::string bytes;                                     // what the symbol holds, before a character set made it text
	ZXing::ContentType content = ZXing::ContentType::Text; // the library's hint how to read the bytes
	bool eci = false;                                      // the symbol named its character sets (ECI)
	cv::Point2f corners[4]; // in the image read: top-left, top-right, bottom-right, bottom-left of the symbol
	bool mirrored = false;  // the symbol was read from its mirror image
};

// The first symbol the decode driver reads in an 8-bit image of 1, 3 or 4 channels; false when it
// reads none or the image is of another kind. A non-continuous image is read from a copy.
bool DecodeRegionImage(const cv::Mat& image, const ZXing::DecodeHints& hints, DecodedText& out);

// Every symbol the decode driver reads in such an image, in the driver's order.
std::vector<DecodedText> DecodeRegionSymbols(const cv::Mat& image, const ZXing::DecodeHints& hints);

// Every symbol of one read with the library's own binarizer and pyramid, without the driver's
// further strategies: the cheap read of a whole frame.
std::vector<DecodedText> DecodeWholeImage(const cv::Mat& image, const ZXing::DecodeHints& hints);

} // namespace kx
