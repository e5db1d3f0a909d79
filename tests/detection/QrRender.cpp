// SPDX-License-Identifier: Apache-2.0
#include "QrRender.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <opencv2/imgproc.hpp>

namespace kxtest {

// Draws QR codes for tests and reads them back. RenderQr encodes text into a gray image,
// PlaceOnQuad warps such an image onto a larger canvas as a camera might see it, and DecodeQr
// checks whether a code in a gray image can still be read.
cv::Mat RenderQr(const std::string& text, int side, int margin)
{
	ZXing::BitMatrix bits =
		ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(margin).encode(text, side, side);
	cv::Mat image(bits.height(), bits.width(), CV_8UC1);
	for (int y = 0; y < bits.height(); ++y)
		for (int x = 0; x < bits.width(); ++x)
			image.at<uchar>(y, x) = bits.get(x, y) ? 0 : 255;
	return image;
}

cv::Mat PlaceOnQuad(const cv::Mat& image, cv::Size canvas, const cv::Point2f quad[4], int background)
{
	const float w = float(image.cols), h = float(image.rows);
	// The corners run clockwise from the top left and must follow the same order as quad, or the
	// image comes out twisted or mirrored.
	const cv::Point2f source[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
	cv::Mat placed;
	cv::warpPerspective(image, placed, cv::getPerspectiveTransform(source, quad), canvas, cv::INTER_LINEAR,
	                    cv::BORDER_CONSTANT, cv::Scalar(background));
	return placed;
}

std::string DecodeQr(const cv::Mat& gray)
{
	// The view below is given no row stride and takes the rows as packed. A cut-out of a larger
	// matrix has gaps between its rows, so it is cloned first.
	cv::Mat continuous = gray.isContinuous() ? gray : gray.clone();
	ZXing::ImageView view(continuous.data, continuous.cols, continuous.rows, ZXing::ImageFormat::Lum);
	// Like the decode layer, try more than one binarizer: the local one stumbles on the
	// dark rim that rectification leaves around a code.
	for (ZXing::Binarizer binarizer : {ZXing::Binarizer::LocalAverage, ZXing::Binarizer::GlobalHistogram}) {
		ZXing::DecodeHints hints;
		hints.setFormats(ZXing::BarcodeFormat::QRCode);
		hints.setBinarizer(binarizer);
		// The first binarizer that yields a valid result ends the search.
		ZXing::Result result = ZXing::ReadBarcode(view, hints);
		if (result.isValid())
			return result.text();
	}
	return {};
}

} // namespace kxtest
