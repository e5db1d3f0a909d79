#include "tools/kxbench/Readers.h"

#include "tools/common/EngineSession.h"

#include <ZXing/ReadBarcode.h>
#include <opencv2/objdetect.hpp>

namespace kxbench {

namespace {

class EngineReader : public Reader
{
public:
	explicit EngineReader(const kxtools::EngineSession& engine) : engine_(engine) {}
	std::string name() const override { return "engine"; }
	std::vector<std::string> read(const cv::Mat& gray) override
	{
		const kxtools::ScanOutcome outcome = engine_.Scan(gray);
		return outcome.decoded() ? std::vector<std::string>{outcome.text} : std::vector<std::string>{};
	}

private:
	const kxtools::EngineSession& engine_;
};

class ZXingReader : public Reader
{
public:
	std::string name() const override { return "zxing"; }
	std::vector<std::string> read(const cv::Mat& gray) override
	{
		const ZXing::ImageView view(gray.data, gray.cols, gray.rows, ZXing::ImageFormat::Lum, static_cast<int>(gray.step));
		std::vector<std::string> texts;
		for (const ZXing::Result& r : ZXing::ReadBarcodes(view))
			if (r.isValid())
				texts.push_back(r.text());
		return texts;
	}
};

class OpenCVReader : public Reader
{
public:
	std::string name() const override { return "opencv"; }
	std::vector<std::string> read(const cv::Mat& gray) override
	{
		try {
			std::string text = detector_.detectAndDecode(gray);
			return text.empty() ? std::vector<std::string>{} : std::vector<std::string>{text};
		} catch (const cv::Exception&) {
			return {};
		}
	}

private:
	cv::QRCodeDetector detector_;
};

} // namespace

std::unique_ptr<Reader> MakeEngineReader(const kxtools::EngineSession& engine)
{
	return std::make_unique<EngineReader>(engine);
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
