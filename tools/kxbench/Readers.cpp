// SPDX-License-Identifier: Apache-2.0
#include "tools/kxbench/Readers.h"

#include "tools/common/EngineSession.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>
#include <opencv2/objdetect.hpp>

namespace kxbench {

namespace {

// Puts three decoders, the engine, ZXing and OpenCV, behind the Reader interface, so that the same
// gray picture can be given to each and the texts compared. The classes are private here, and the
// Make functions at the end hand out owning pointers to them. read() returns the texts it got, or
// an empty list when there were none, and note() is empty unless a reader runs with reduced
// ability. EngineReader only borrows its session, which must outlive it.
class EngineReader : public Reader
{
public:
	EngineReader(const kxtools::EngineSession& engine, bool extended) : engine_(engine), extended_(extended) {}
	std::string name() const override { return extended_ ? "engine-ext" : "engine"; }
	std::string note() const override
	{
		return engine_.initResult() == 0 ? std::string()
		                                 : "engine: Init returned " + std::to_string(engine_.initResult()) +
		                                       ": not every model loaded, and the engine ran with those that did.";
	}
	std::vector<std::string> read(const cv::Mat& gray) override
	{
		const kxtools::ScanOutcome outcome = engine_.Scan(gray, extended_);
		return outcome.decoded() ? std::vector<std::string>{outcome.text} : std::vector<std::string>{};
	}

private:
	const kxtools::EngineSession& engine_;
	bool extended_;
};

class ZXingReader : public Reader
{
public:
	std::string name() const override { return "zxing"; }
	std::vector<std::string> read(const cv::Mat& gray) override
	{
		// The view borrows gray's pixels and takes step as the row stride, so a matrix with padded
		// rows, or one cut from a larger picture, is still read row by row. One byte per pixel is
		// assumed.
		const ZXing::ImageView view(gray.data, gray.cols, gray.rows, ZXing::ImageFormat::Lum, static_cast<int>(gray.step));
		std::vector<std::string> texts;
		for (const ZXing::Result& r : ZXing::ReadBarcodes(view))
			if (r.isValid())
				texts.push_back(r.text());
		return texts;
	}
};

// OpenCV decodes QR codes only when it was built with quirc; Debian's is not, and then every
// detectAndDecode returns an empty text (after a notice on standard output).
bool OpenCVDecodes(cv::QRCodeDetector& detector)
{
	// The ability is found by trying it: a QR code holding "probe" is made here and must come back
	// unchanged.
	const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(4).encode("probe", 200, 200);
	cv::Mat code(bits.height(), bits.width(), CV_8UC1);
	// Set bits are the dark modules and become 0, the others 255.
	for (int y = 0; y < bits.height(); ++y)
		for (int x = 0; x < bits.width(); ++x)
			code.at<uint8_t>(y, x) = bits.get(x, y) ? 0 : 255;
	try {
		return detector.detectAndDecode(code) == "probe";
	} catch (const cv::Exception&) {
		return false;
	}
}

class OpenCVReader : public Reader
{
public:
	OpenCVReader() : decodes_(OpenCVDecodes(detector_)) {}
	std::string name() const override { return "opencv"; }
	std::string note() const override
	{
		return decodes_ ? std::string()
		                : "opencv: this OpenCV " CV_VERSION " was built without its QR decoder (quirc), so "
		                  "detectAndDecode locates codes but returns no text; its times are detection plus a failed decode.";
	}
	std::vector<std::string> read(const cv::Mat& gray) override
	{
		// An exception counts as nothing read, so one awkward picture does not end the run.
		try {
			std::string text = detector_.detectAndDecode(gray);
			return text.empty() ? std::vector<std::string>{} : std::vector<std::string>{text};
		} catch (const cv::Exception&) {
			return {};
		}
	}

private:
	// Must stay declared before decodes_: members are initialised in this order, and the probe
	// that fills decodes_ already uses the detector.
	cv::QRCodeDetector detector_;
	bool decodes_;
};

} // namespace

std::unique_ptr<Reader> MakeEngineReader(const kxtools::EngineSession& engine)
{
	return std::make_unique<EngineReader>(engine, false);
}

std::unique_ptr<Reader> MakeExtendedEngineReader(const kxtools::EngineSession& engine)
{
	return std::make_unique<EngineReader>(engine, true);
}

std::unique_ptr<Reader> MakeZXingReader()
{
	return std::make_unique<ZXingReader>();
}

std::unique_ptr<Reader> MakeOpenCVReader()
{
	return std::make_unique<OpenCVReader>();
}

} // namespace kxbench
