// SPDX-License-Identifier: Apache-2.0
#include "support/Symbols.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <opencv2/imgproc.hpp>

#include <random>

namespace kxtest {

namespace {

cv::Mat Drawn(const ZXing::BitMatrix& bits, ZXing::BarcodeFormat format, int moduleSize, int margin);

} // namespace

cv::Mat RenderSymbol(ZXing::BarcodeFormat format, const std::string& text, int moduleSize, int margin)
{
	return Drawn(ZXing::MultiFormatWriter(format).setMargin(0).encode(text, 0, 0), format, moduleSize, margin);
}

cv::Mat RenderSymbol(ZXing::BarcodeFormat format, const std::wstring& text, ZXing::CharacterSet encoding,
                     int moduleSize, int margin)
{
	return Drawn(ZXing::MultiFormatWriter(format).setEncoding(encoding).setMargin(0).encode(text, 0, 0), format,
	             moduleSize, margin);
}

namespace {

cv::Mat Drawn(const ZXing::BitMatrix& bits, ZXing::BarcodeFormat format, int moduleSize, int margin)
{
	const bool linear = ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes).testFlag(format);
	const int rows = linear ? 40 : bits.height();
	cv::Mat modules(rows, bits.width(), CV_8UC1);
	for (int y = 0; y < rows; ++y)
		for (int x = 0; x < bits.width(); ++x)
			modules.at<uint8_t>(y, x) = bits.get(x, linear ? 0 : y) ? 0 : 255;
	cv::Mat big;
	cv::resize(modules, big, cv::Size(), moduleSize, moduleSize, cv::INTER_NEAREST);
	cv::Mat out;
	const int quiet = margin * moduleSize * (linear ? 3 : 1);
	cv::copyMakeBorder(big, out, quiet, quiet, quiet, quiet, cv::BORDER_CONSTANT, cv::Scalar(255));
	return out;
}

} // namespace

cv::Mat OnCanvas(const cv::Mat& image, int width, int height, int x, int y, uint8_t background)
{
	cv::Mat canvas(height, width, CV_8UC1, cv::Scalar(background));
	image.copyTo(canvas(cv::Rect(x, y, image.cols, image.rows)));
	return canvas;
}

TurnedSymbol TurnSymbol(const cv::Mat& symbol, cv::Size frame, double degrees, uint8_t background)
{
	const cv::Mat placed = OnCanvas(symbol, frame.width, frame.height, (frame.width - symbol.cols) / 2,
	                                (frame.height - symbol.rows) / 2, background);
	const cv::Point2f centre(float(frame.width) / 2.f, float(frame.height) / 2.f);
	TurnedSymbol t;
	cv::warpAffine(placed, t.frame, cv::getRotationMatrix2D(centre, degrees, 1.0), frame, cv::INTER_LINEAR,
	               cv::BORDER_CONSTANT, cv::Scalar(background));
	t.box = cv::RotatedRect(centre, cv::Size2f(float(symbol.cols), float(symbol.rows)), float(-degrees));
	return t;
}

cv::Mat Scaled(const cv::Mat& gray, double factor)
{
	cv::Mat out;
	cv::resize(gray, out, cv::Size(), factor, factor, factor < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
	return out;
}

cv::Mat Blurred(const cv::Mat& gray, double sigma)
{
	cv::Mat out;
	cv::GaussianBlur(gray, out, cv::Size(), sigma);
	return out;
}

cv::Mat Noisy(const cv::Mat& gray, double sigma, uint64_t seed)
{
	std::mt19937_64 rng(seed);
	std::normal_distribution<double> noise(0.0, sigma);
	cv::Mat out = gray.clone();
	for (int y = 0; y < out.rows; ++y)
		for (int x = 0; x < out.cols; ++x)
			out.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(out.at<uint8_t>(y, x) + noise(rng));
	return out;
}

cv::Mat UnevenLight(const cv::Mat& gray, double dark)
{
	cv::Mat out = gray.clone();
	for (int y = 0; y < out.rows; ++y)
		for (int x = 0; x < out.cols; ++x) {
			double light = 1.0 - (1.0 - dark) * x / std::max(1, out.cols - 1);
			out.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(out.at<uint8_t>(y, x) * light);
		}
	return out;
}

cv::Mat Contrast(const cv::Mat& gray, int black, int white)
{
	cv::Mat out;
	gray.convertTo(out, CV_8UC1, (white - black) / 255.0, black);
	return out;
}

cv::Mat Inverted(const cv::Mat& gray)
{
	return 255 - gray;
}

} // namespace kxtest
