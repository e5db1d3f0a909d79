// SPDX-License-Identifier: Apache-2.0
#include "engine/ExtendedDecode.h"

#include "decode/RegionDecode.h"
#include "engine/RetrySteps.h"
#include "engine/ScanHints.h"
#include "foundation/Log.h"

namespace kx {

namespace {

bool IsQr(const std::string& format)
{
	return format == "QRCode" || format == "MicroQRCode";
}

// The image a text came from, when it is not the region image of the fixed steps.
void ReadFromRetryImage(ImageResult& region, const cv::Mat& image)
{
	region.decodeWidth = image.cols;
	region.decodeHeight = image.rows;
	region.superResolved = false;
}

// The region image of the fixed steps, then, with recovery, the retry images of detected (scaled
// down only once the region image has failed: most frames never need it).
bool ReadWith(ImageResult& region, const cv::Mat& detected, const ZXing::DecodeHints& hints, bool recover,
              DecodedText& text, RegionRead& read)
{
	read.fromRegionImage = DecodeRegionImage(region.image, hints, text);
	if (read.fromRegionImage || !recover)
		return read.fromRegionImage;
	const cv::Mat retried = RetryCrop(detected);
	for (int s : RetrySteps(retried, region.qrInfo.valid)) {
		const cv::Mat image = RetryImage(s, retried);
		if (!DecodeRegionImage(image, hints, text))
			continue;
		KX_LOGD("recovery step %d read the region", s);
		read.step = s;
		ReadFromRetryImage(region, image);
		return true;
	}
	return false;
}

} // namespace

RegionRead ReadRegion(ImageResult& region, const cv::Mat& detected, const ScanRequest& request)
{
	ZXing::DecodeHints hints;
	RegionRead read;
	int32_t step = KX_STEP_NONE;
	if (!HintsFor(region.codeType, request, hints, step))
		return read;
	read.step = step;
	const bool recover = request.has(KX_SCAN_RECOVER);
	DecodedText text;
	bool found = ReadWith(region, detected, hints, recover, text, read);
	// A QR or no-code verdict may be a code of another kind: the crop once more with every symbology.
	if (!found && recover && request.has(KX_SCAN_OTHER_CODES) && region.codeType != kCodeTypeOther &&
	    DecodeRegionImage(detected, AnotherKindHints(), text)) {
		found = true;
		read.step = KX_STEP_OTHER_CODE;
		ReadFromRetryImage(region, detected);
	}
	if (!found)
		return RegionRead();
	region.text = text.text;
	region.format = text.format;
	region.codeType = IsQr(text.format) ? kCodeTypeQr : kCodeTypeOther;
	read.text = text.text;
	read.format = text.format;
	return read;
}

DecodeRun ExtendedDecode::decode(FrameScan& frame) const
{
	if (frame.regions.empty())
		return {};
	frame.reads.assign(frame.regions.size(), RegionRead());
	const cv::Mat detected = frame.detected.empty() ? cv::Mat() : frame.detected[0];
	frame.reads[0] = ReadRegion(frame.regions[0], detected, request_);
	return {true, frame.reads[0].found()};
}

} // namespace kx
