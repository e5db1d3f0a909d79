// SPDX-License-Identifier: Apache-2.0
#include "engine/FrameRecords.h"

#include "foundation/Log.h"
#include "inference/NetworkTable.h"
#include "platform/SecureCopy.h"

namespace kx {

namespace {

// Carries a scan's results into the caller's CodeInfoResult and the location record, with region 0
// standing for the frame. The order of the writers matters: WriteDecoded may replace the class
// from WriteClasses and take back the marks of WriteSuperResolution, and WriteLocation reads the
// text length that WriteDecoded leaves.
constexpr size_t kMaxDecodedText = sizeof(CodeInfoResult::deCodeResult);

void LogDecodeTime(CodePointLocationInfo& location, const TimeStamp& start)
{
	lastStepDuration = LogStepTime("Time of ReadBarcodes is", start);
	location.decodeTime = static_cast<int32_t>(lastStepDuration);
	location.decodeTime2 = location.decodeTime;
}

void CopyText(const std::string& text, CodeInfoResult* codeResult)
{
	KX_LOGI("deCodeResult size() is %d", static_cast<int>(text.size()));
	// A text that exactly fills the array is still copied and leaves no room for a terminator, so
	// readers must go by deCodeResultLen.
	if (text.size() > kMaxDecodedText) {
		// A cut text would hand the caller a corrupted payload: report it as not decoded.
		KX_LOGE("deCodeResult is longer than %d bytes, not copied", static_cast<int>(kMaxDecodedText));
	} else if (!text.empty()) {
		memcpy_s(codeResult->deCodeResult, kMaxDecodedText, text.data(), text.size());
		// WriteLocation takes a non-zero length as the sign that decoding succeeded.
		codeResult->deCodeResultLen = static_cast<int32_t>(text.size());
	}
	KX_LOGD("deCodeResult is %s", text.c_str());
}

} // namespace

void WriteFound(const ZoomInfoResult& zoom, CodeInfoResult* codeResult)
{
	codeResult->codeFound = 1;
	// The reciprocal is reported: a bestZoom of 0.5 gives a zoomRatio of 2.
	codeResult->zoomRatio = 1.0f / zoom.bestZoom;
}

void WriteClasses(FrameScan& frame, CodeInfoResult* codeResult)
{
	if (!frame.classes.empty())
		codeResult->codeType = frame.classes[0];
	// Without a class the record keeps what it held, and decoding goes by that.
	frame.reportedType = codeResult->codeType;
}

void WriteSuperResolution(const FrameScan& frame, CodeInfoResult* codeResult, CodePointLocationInfo& location)
{
	// Super-resolution is recognised by the decode height alone, when it equals the height of the
	// network's output.
	if (!frame.regions.empty() && frame.regions[0].decodeHeight == net::kSuperResolution.outputs[0].h) {
		codeResult->superResolution = 1;
		location.superResolution = 1;
	}
}

void WriteDecoded(const FrameScan& frame, const DecodeRun& run, bool reportsRead, const TimeStamp& start,
                  CodeInfoResult* codeResult, CodePointLocationInfo& location)
{
	if (run.timed)
		LogDecodeTime(location, start);
	if (!run.delivers)
		return;
	// A run that delivers must leave a region 0, and a read for it when reportsRead is set,
	// because neither is checked here.
	const ImageResult& region = frame.regions[0];
	if (reportsRead) {
		// The symbology actually read outranks the classifier: a region classed as no code may
		// have turned out to be a QR code.
		codeResult->codeType = region.codeType;
		// The text came from another image than the region's own, so the super-resolution marks no
		// longer apply to it.
		if (!frame.reads[0].fromRegionImage) {
			codeResult->superResolution = 0;
			location.superResolution = 0;
		}
	}
	CopyText(region.text, codeResult);
}

void WriteLocation(const std::vector<ImageResult>& regions, const CodeInfoResult* codeResult,
                   CodePointLocationInfo& location)
{
	location.noCode = true;
	if (!regions.empty()) {
		const ImageResult& r = regions[0];
		location.coordinateX = r.cropX;
		location.coordinateY = r.cropY;
		location.width = r.cropWidth;
		location.height = r.cropHeight;
		location.superWidth = r.decodeWidth;
		location.superHeight = r.decodeHeight;
		location.codeType = r.codeType;
		location.noCode = false;
		location.codeWidth = r.cropWidth;
		location.codeHeight = r.cropHeight;
	}
	location.notDecoded = true;
	if (codeResult->deCodeResultLen != 0) {
		location.decodeSuccess = 1;
		location.decodeSuccess2 = 1;
		location.notDecoded = false;
		// The cloud picture size is cleared only for a decoded code that is not QR; otherwise it
		// stays as it was.
		if (!regions.empty() && regions[0].codeType != kCodeTypeQr) {
			location.cloudPictureWidth = 0;
			location.cloudPictureHeight = 0;
		}
	}
	location.hasWarp = codeResult->hasWarp;
	location.reserved1 = 0;
	location.reserved2 = 0;
}

} // namespace kx
