// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ZXing/BarcodeFormat.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/ImageView.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>

namespace kxtest {

// A symbol drawn by the library's writer: black 0 on white 255, module size moduleSize, with a quiet zone.
cv::Mat RenderSymbol(ZXing::BarcodeFormat format, const std::string& text, int moduleSize, int margin = 4);

// The same for a text of characters each of which the encoding writes (CharacterSet::BINARY: the
// characters 0 to 255 as those bytes).
cv::Mat RenderSymbol(ZXing::BarcodeFormat format, const std::wstring& text, ZXing::CharacterSet encoding,
                     int moduleSize, int margin = 4);

// Places an image at (x, y) on a plain background of the given size.
cv::Mat OnCanvas(const cv::Mat& image, int width, int height, int x, int y, uint8_t background = 255);

// A symbol centred on a plain frame and turned by `degrees` about the frame's centre, with the
// symbol's turned box (angle in image terms).
struct TurnedSymbol
{
	cv::Mat frame;
	cv::RotatedRect box;
};
TurnedSymbol TurnSymbol(const cv::Mat& symbol, cv::Size frame, double degrees, uint8_t background);

// Degradations, each seeded where random.
cv::Mat Scaled(const cv::Mat& gray, double factor);
cv::Mat Blurred(const cv::Mat& gray, double sigma);
cv::Mat Noisy(const cv::Mat& gray, double sigma, uint64_t seed);
// Multiplies by a light falling linearly from 1 at the left to dark at the right.
cv::Mat UnevenLight(const cv::Mat& gray, double dark);
// Maps black and white of a symbol to the given levels (low contrast).
cv::Mat Contrast(const cv::Mat& gray, int black, int white);
cv::Mat Inverted(const cv::Mat& gray);

inline ZXing::ImageView LumView(const cv::Mat& gray)
{
	return {gray.data, gray.cols, gray.rows, ZXing::ImageFormat::Lum, static_cast<int>(gray.step)};
}

} // namespace kxtest
