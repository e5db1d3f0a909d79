// SPDX-License-Identifier: Apache-2.0
#include "bench/kxsim/SimReaders.h"

#include "tools/common/EngineSession.h"

#include <ZXing/ReadBarcode.h>

#include <cstdlib>

namespace kxsim {

namespace {

// Wraps the engine's entry points and zxing-cpp behind the one Reader interface, so that a run can
// treat them alike. The engine readers pass the frame to a shared EngineSession and convert its
// outcome with FromOutcome(); ExtendedReader first fills in the options for its mode and
// afterwards adds the texts of further codes. The zxing reader calls the library directly and
// reports texts only. The engine readers keep a reference to the session, so it has to outlive
// them.
constexpr size_t kTextCapacity = 16384;
constexpr int kCodeCapacity = 16;

// The zoom ratio is passed on only with a found code; otherwise it is 0. A code can be found yet
// not decoded, which leaves texts empty while found is true.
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

// ProcessExtended with KX_SCAN_ALL and, by mode, every other option or the stream option.
class ExtendedReader : public Reader
{
public:
	enum Mode
	{
		OneCode,
		EveryOption,
		Stream
	};
	ExtendedReader(const kxtools::EngineSession& engine, Mode mode) : engine_(engine), mode_(mode), text_(kTextCapacity)
	{}
	std::string name() const override
	{
		return mode_ == OneCode ? "engine-one" : mode_ == EveryOption ? "engine-ext" : "engine-stream";
	}
	bool givesZoom() const override { return true; }
	FrameRead read(const cv::Mat& gray, const FrameContext& context) override
	{
		// Zeroed first, so that fields not set here are 0.
		KXScanReport report{};
		report.size = sizeof report;
		const kxtools::ScanOutcome outcome = engine_.ScanWith(gray, Options(context), report);
		FrameRead read = FromOutcome(outcome);
		read.tracked = mode_ == Stream && report.tracked != 0;
		// These follow the main code's text, with no check for repeats.
		for (const kxtools::FrameCodeOut& code : outcome.codes)
			if (!code.text.empty())
				read.texts.push_back(code.text);
		return read;
	}

private:
	// The options point into this object's own buffers, which keep their size after construction,
	// so the pointers hold across calls. As each read writes to the same buffers, one reader must
	// not serve two threads at once. It is not const because the pointers have to be writable.
	KXScanOptions Options(const FrameContext& context)
	{
		KXScanOptions options{};
		options.size = sizeof options;
		options.flags = KX_SCAN_ALL;
		options.text = text_.data();
		options.textCapacity = static_cast<int32_t>(text_.size());
		if (mode_ == EveryOption) {
			options.flags |= KX_SCAN_EVERY_CODE | KX_SCAN_LARGE_CODES | KX_SCAN_HARD_CASES;
			options.codes = codes_.data();
			options.codeCapacity = kCodeCapacity;
			options.codeText = codeText_.data();
			options.codeTextCapacity = static_cast<int32_t>(codeText_.size());
		} else if (mode_ == Stream) {
			options.flags |= KX_SCAN_STREAM;
			// Frames of an earlier clip must not guide the tracking in a new one, while a cut
			// inside a clip is announced without a reset.
			if (context.clipStart)
				options.flags |= KX_SCAN_STREAM_RESET;
			if (context.sceneChanged)
				options.flags |= KX_SCAN_SCENE_CHANGED;
			options.streamId = context.stream;
			// Settings to measure the option's defaults against.
			if (const char* n = std::getenv("KXSIM_REDETECT_FRAMES"))
				options.redetectFrames = std::atoi(n);
			// The variables are looked up for every frame. Unset ones leave the field 0, as does a
			// value that is not a number.
			if (const char* m = std::getenv("KXSIM_TRACK_MARGIN"))
				options.trackMargin = std::strtof(m, nullptr);
		}
		return options;
	}

	const kxtools::EngineSession& engine_;
	Mode mode_;
	std::vector<char> text_;
	// Written with parentheses after the equals sign because braces around the count could be
	// taken as a list of elements.
	std::vector<KXFrameCode> codes_ = std::vector<KXFrameCode>(kCodeCapacity);
	std::vector<char> codeText_ = std::vector<char>(kTextCapacity);
};

class ZXingReader : public Reader
{
public:
	std::string name() const override { return "zxing"; }
	FrameRead read(const cv::Mat& gray, const FrameContext&) override
	{
		// The view borrows the frame's 8-bit pixels without a copy. Passing the row step keeps it
		// right for a matrix whose rows are padded.
		const ZXing::ImageView view(gray.data, gray.cols, gray.rows, ZXing::ImageFormat::Lum,
		                            static_cast<int>(gray.step));
		FrameRead read;
		for (const ZXing::Result& r : ZXing::ReadBarcodes(view))
			if (r.isValid())
				read.texts.push_back(r.text());
		// found and zoomRatio keep their defaults even when texts were read, so this reader has to
		// be judged by its texts.
		return read;
	}
};

} // namespace

std::unique_ptr<Reader> MakeProcessReader(const kxtools::EngineSession& engine)
{
	return std::make_unique<ProcessReader>(engine);
}

std::unique_ptr<Reader> MakeOneCodeReader(const kxtools::EngineSession& engine)
{
	return std::make_unique<ExtendedReader>(engine, ExtendedReader::OneCode);
}

std::unique_ptr<Reader> MakeEveryOptionReader(const kxtools::EngineSession& engine)
{
	return std::make_unique<ExtendedReader>(engine, ExtendedReader::EveryOption);
}

std::unique_ptr<Reader> MakeStreamReader(const kxtools::EngineSession& engine)
{
	return std::make_unique<ExtendedReader>(engine, ExtendedReader::Stream);
}

std::unique_ptr<Reader> MakeZXingReader()
{
	return std::make_unique<ZXingReader>();
}

} // namespace kxsim
