// SPDX-License-Identifier: Apache-2.0
#include "bench/kxbench/Readers.h"

#include "decode/guard/AbortGuard.h"
#include "decode/LibraryReader.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>
#include <opencv2/objdetect.hpp>

namespace kxbench {

namespace {

// Debian's zxing-cpp keeps its assertions, and one fails on a few pictures: the library's read
// runs under the engine's guard, which abandons it (and counts it as reading nothing), and every
// later call into the library goes through the guarded accessors.
class ZXingReader : public Reader
{
public:
	std::string name() const override { return "zxing"; }
	bool aborted() const override { return aborted_; }
	std::vector<kxtools::CodeResult> read(const cv::Mat& gray) override
	{
		const ZXing::ImageView view(gray.data, gray.cols, gray.rows, ZXing::ImageFormat::Lum,
		                            static_cast<int>(gray.step));
		ZXing::Results found;
		aborted_ = !ZXing::CatchAbort([&] { found = ZXing::ReadBarcodes(view); });
		std::vector<kxtools::CodeResult> results;
		for (const ZXing::Result& r : found) {
			std::string text;
			if (!r.isValid() || !ZXing::LibraryText(r, text))
				continue;
			kxtools::CodeResult code{text, ZXing::LibraryFormatName(r.format())};
			for (size_t i = 0; i < code.corners.size(); ++i)
				code.corners[i] =
					cv::Point2f(static_cast<float>(r.position()[i].x), static_cast<float>(r.position()[i].y));
			code.hasCorners = true;
			results.push_back(std::move(code));
		}
		return results;
	}

private:
	bool aborted_ = false;
};

// What detectAndDecodeMulti returned: a text per code, and its four corners in a row of points.
std::vector<kxtools::CodeResult> OpenCVResults(const std::vector<std::string>& texts, const cv::Mat& points)
{
	std::vector<kxtools::CodeResult> results;
	const bool placed = points.type() == CV_32FC2 && points.isContinuous() && points.total() == 4 * texts.size();
	for (size_t i = 0; i < texts.size(); ++i) {
		if (texts[i].empty()) // located but not decoded
			continue;
		kxtools::CodeResult code{texts[i], "QRCode"};
		code.hasCorners = placed;
		for (size_t k = 0; placed && k < 4; ++k)
			code.corners[k] = points.ptr<cv::Point2f>()[4 * i + k];
		results.push_back(std::move(code));
	}
	return results;
}

std::vector<kxtools::CodeResult> OpenCVRead(const cv::QRCodeDetector& detector, const cv::Mat& gray)
{
	std::vector<std::string> texts;
	cv::Mat points;
	try {
		if (!detector.detectAndDecodeMulti(gray, texts, points))
			return {};
	} catch (const cv::Exception&) {
		return {};
	}
	return OpenCVResults(texts, points);
}

// OpenCV decodes QR codes only when it was built with quirc; Debian's is not, and then every
// decode returns an empty text (after a notice on standard output).
bool OpenCVDecodes(const cv::QRCodeDetector& detector)
{
	const ZXing::BitMatrix bits =
		ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(4).encode("probe", 200, 200);
	cv::Mat code(bits.height(), bits.width(), CV_8UC1);
	for (int y = 0; y < bits.height(); ++y)
		for (int x = 0; x < bits.width(); ++x)
			code.at<uint8_t>(y, x) = bits.get(x, y) ? 0 : 255;
	const std::vector<kxtools::CodeResult> read = OpenCVRead(detector, code);
	return !read.empty() && read.front().text == "probe";
}

class OpenCVReader : public Reader
{
public:
	OpenCVReader() : decodes_(OpenCVDecodes(detector_)) {}
	std::string name() const override { return "opencv"; }
	std::string note() const override
	{
		return decodes_
		           ? std::string()
		           : "opencv: this OpenCV " CV_VERSION " was built without its QR decoder (quirc), so "
		             "detectAndDecodeMulti locates codes but returns no text; its times are detection plus a failed decode.";
	}
	std::vector<kxtools::CodeResult> read(const cv::Mat& gray) override { return OpenCVRead(detector_, gray); }

private:
	cv::QRCodeDetector detector_;
	bool decodes_;
};

} // namespace

std::unique_ptr<Reader> MakeZXingReader()
{
	return std::make_unique<ZXingReader>();
}

std::unique_ptr<Reader> MakeOpenCVReader()
{
	return std::make_unique<OpenCVReader>();
}

} // namespace kxbench
