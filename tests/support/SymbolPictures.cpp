// SPDX-License-Identifier: Apache-2.0
// Writes the pictures the bindings' tests read into the folder named first: codes whose bytes are
// no UTF-8 text, and one frame with three symbologies.
#include "support/Scenes.h"
#include "support/Symbols.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <string>

namespace {

cv::Mat Framed(const cv::Mat& symbol)
{
	return kxtest::OnCanvas(symbol, 1280, 720, (1280 - symbol.cols) / 2, (720 - symbol.rows) / 2, 255);
}

// binary.png holds ff fe 00 01 "binary"; shift-jis.png the Shift-JIS bytes of "あいう".
bool WriteBytes(const std::string& dir)
{
	const std::wstring binary{0xff, 0xfe, 0x00, 0x01, L'b', L'i', L'n', L'a', L'r', L'y'};
	const std::wstring japanese{0x3042, 0x3044, 0x3046};
	using ZXing::BarcodeFormat;
	using ZXing::CharacterSet;
	return cv::imwrite(dir + "/binary.png",
	                   Framed(kxtest::RenderSymbol(BarcodeFormat::QRCode, binary, CharacterSet::BINARY, 10)))
	       && cv::imwrite(dir + "/shift-jis.png",
	                      Framed(kxtest::RenderSymbol(BarcodeFormat::QRCode, japanese, CharacterSet::Shift_JIS, 10)));
}

// three.png: a QR code "left QR", a Data Matrix "a matrix" and an EAN-13 9780201379624.
bool WriteThree(const std::string& dir)
{
	cv::Mat frame(720, 1280, CV_8UC1, cv::Scalar(220));
	kxtest::RenderQr("left QR", 300).copyTo(frame(cv::Rect(80, 60, 300, 300)));
	cv::Mat matrix = kxtest::RenderSymbol(ZXing::BarcodeFormat::DataMatrix, "a matrix", 10, 6);
	matrix.copyTo(frame(cv::Rect(1200 - matrix.cols, 60, matrix.cols, matrix.rows)));
	const cv::Mat ean = kxtest::RenderSymbol(ZXing::BarcodeFormat::EAN13, "9780201379624", 4, 6);
	ean.copyTo(frame(cv::Rect((1280 - ean.cols) / 2, 700 - ean.rows, ean.cols, ean.rows)));
	return cv::imwrite(dir + "/three.png", frame);
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: kx_symbol_pictures FOLDER\n");
		return 2;
	}
	return WriteBytes(argv[1]) && WriteThree(argv[1]) ? 0 : 1;
}
