// SPDX-License-Identifier: Apache-2.0
#include "tools/kxsim/SimReaders.h"

#include "tools/common/EngineSession.h"

#include <ZXing/ReadBarcode.h>

namespace kxsim {

namespace {

// Puts the engine's plain scan, its extended scan in three modes and ZXing behind one Reader
// interface, so a caller can give each the same gray frames and get a FrameRead back. The engine
// readers turn their outcome into a FrameRead through FromOutcome, and the extended one then adds
// what its mode reports. They keep only a reference to the session, which must outlive them.
constexpr size_t kTextCapacity = 16384;
// Sizes codes_, is passed to the engine as the capacity, and bounds the loop that reads the codes
// back.
constexpr int kCodeCapacity = 16;

// Found and decoded are separate: a code that was found but not decoded gives a zoom ratio and no
// text.
FrameRead FromOutcome(const kxtools::ScanOutcome& outcome)
{
	FrameRead read;
	read.found = outcome.found();
	read.zoomRatio = read.found ? outcome.code.zoomRatio : 0.0f;
	if (outcome.decoded())
		read.texts.push_back(outcome.text);
	return read;
}

class ProcessReader : public Reader
{
public:
	explicit ProcessReader(const kxtools::EngineSession& engine) : engine_(engine) {}
	std::string name() const override { return "engine"; }
	bool givesZoom() const override { return true; }
	FrameRead read(const cv::Mat& gray, const FrameContext&) override { return FromOutcome(engine_.Scan(gray)); }

private:
	const kxtools::EngineSession& engine_;
};

// ProcessExtended with KX_SCAN_ALL and, by kind, the every-code flags or the stream option.
class ExtendedReader : public Reader
{
public:
	enum Mode { All, EveryCode, Stream };
	ExtendedReader(const kxtools::EngineSession& engine, Mode mode) : engine_(engine), mode_(mode), text_(kTextCapacity) {}
	std::string name() const override
	{
		return mode_ == All ? "engine-ext" : mode_ == EveryCode ? "engine-every" : "engine-stream";
	}
	bool givesZoom() const override { return true; }
	FrameRead read(const cv::Mat& gray, const FrameContext& context) override
	{
		// The options point into this reader's own buffers, which each read reuses, so one reader
		// must not serve two reads at once.
		KXScanOptions options = Options(context);
		KXScanReport report{};
		report.size = sizeof report;
		FrameRead read = FromOutcome(engine_.ScanWith(gray, options, report));
		read.tracked = mode_ == Stream && report.tracked != 0;
		// Runs only in EveryCode mode, and a codesWritten of 20 would still stop at 16. The texts
		// follow the outcome's own, so a code reported both ways appears twice.
		for (int i = 0; mode_ == EveryCode && i < report.codesWritten && i < kCodeCapacity; ++i) {
			const KXFrameCode& c = codes_[static_cast<size_t>(i)];
			// The offset counts from the start of codeText_, and the length sets the end of the
			// text, so no terminator is relied on.
			if (c.textWritten && c.textOffset >= 0)
				read.texts.emplace_back(codeText_.data() + c.textOffset, static_cast<size_t>(c.textLength));
		}
		return read;
	}

private:
	KXScanOptions Options(const FrameContext& context)
	{
		KXScanOptions options{};
		options.size = sizeof options;
		options.flags = KX_SCAN_ALL;
		options.text = text_.data();
		options.textCapacity = static_cast<int32_t>(text_.size());
		// In the other modes the code buffers stay null with a capacity of 0, from the zeroed
		// struct.
		if (mode_ == EveryCode) {
			options.flags |= KX_SCAN_EVERY_CODE | KX_SCAN_LARGE_CODES;
			options.codes = codes_.data();
			options.codeCapacity = kCodeCapacity;
			options.codeText = codeText_.data();
			options.codeTextCapacity = static_cast<int32_t>(codeText_.size());
		} else if (mode_ == Stream) {
			options.flags |= KX_SCAN_STREAM;
			// The first frame of a clip resets the stream, so that the previous clip's state does
			// not carry over.
			if (context.clipStart)
				options.flags |= KX_SCAN_STREAM_RESET;
			if (context.sceneChanged)
				options.flags |= KX_SCAN_SCENE_CHANGED;
			options.streamId = context.stream;
		}
		return options;
	}

	const kxtools::EngineSession& engine_;
	Mode mode_;
	std::vector<char> text_;
	std::vector<KXFrameCode> codes_ = std::vector<KXFrameCode>(kCodeCapacity);
	std::vector<char> codeText_ = std::vector<char>(kTextCapacity);
};

class ZXingReader : public Reader
{
public:
	std::string name() const override { return "zxing"; }
	FrameRead read(const cv::Mat& gray, const FrameContext&) override
	{
		// The view copies no pixels, so gray must stay alive while it is read. Lum means one byte
		// per pixel, and passing step lets rows have padding, as in a cropped Mat.
		const ZXing::ImageView view(gray.data, gray.cols, gray.rows, ZXing::ImageFormat::Lum, static_cast<int>(gray.step));
		FrameRead read;
		// Fills in texts alone; the other fields keep their defaults.
		for (const ZXing::Result& r : ZXing::ReadBarcodes(view))
			if (r.isValid())
				read.texts.push_back(r.text());
		return read;
	}
};

} // namespace

std::unique_ptr<Reader> MakeProcessReader(const kxtools::EngineSession& engine)
{
	return std::make_unique<ProcessReader>(engine);
}

std::unique_ptr<Reader> MakeExtendedReader(const kxtools::EngineSession& engine)
{
	return std::make_unique<ExtendedReader>(engine, ExtendedReader::All);
}

std::unique_ptr<Reader> MakeEveryCodeReader(const kxtools::EngineSession& engine)
{
	return std::make_unique<ExtendedReader>(engine, ExtendedReader::EveryCode);
}

// The mode that passes on the frame's context, so frames should come in clip order.
std::unique_ptr<Reader> MakeStreamReader(const kxtools::EngineSession& engine)
{
	return std::make_unique<ExtendedReader>(engine, ExtendedReader::Stream);
}

std::unique_ptr<Reader> MakeZXingReader()
{
	return std::make_unique<ZXingReader>();
}

} // namespace kxsim
