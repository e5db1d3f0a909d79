// SPDX-License-Identifier: Apache-2.0
#include "engine/ExtendedScan.h"

#include "decode/Recovery.h"
#include "foundation/Log.h"

namespace kx {

namespace {

// The hints a region of this class is read with, and the step its own image counts as; false
// for a class the options leave unread.
bool HintsFor(int codeType, const ExtendedScan& scan, ZXing::DecodeHints& hints, int32_t& step)
{
	switch (codeType) {
	case kCodeTypeQr:
		hints = scan.has(KX_SCAN_FAST_QR) ? QrHints() : PipelineHints();
		step = KX_STEP_PIPELINE;
		return true;
	case kCodeTypeOther:
		hints = PipelineHints();
		step = KX_STEP_OTHER_CODE;
		return scan.has(KX_SCAN_OTHER_CODES);
	case kCodeTypeNone:
		// Only QR codes: on what the classifier called no code, other readers find patterns in texture.
		hints = QrHints();
		step = KX_STEP_NONCODE;
		return scan.has(KX_SCAN_RECOVER);
	default:
		return false; // the round codes have no decoder
	}
}

// The last try of a region classified QR or no code: every symbology on the whole crop (fine Aztec
// modules do not survive scaling), but no rotated retry of linear codes, which costs the most.
ZXing::DecodeHints AnotherKindHints()
{
	ZXing::DecodeHints hints = PipelineHints();
	hints.setTryRotate(false);
	return hints;
}

bool IsQr(const std::string& format)
{
	return format == "QRCode" || format == "MicroQRCode";
}

// The region image of the fixed steps, then, with recovery, the recovery images of crop (scaled
// down only once the region image has failed: most frames never need it).
bool ReadWith(ImageResult& region, const cv::Mat& crop, const ZXing::DecodeHints& hints, bool recover,
              DecodedText& read, int32_t& step, bool& fromRegionImage)
{
	fromRegionImage = DecodeRegionImage(region.image, hints, read);
	if (fromRegionImage)
		return true;
	if (!recover)
		return false;
	const cv::Mat retried = RecoveryCrop(crop);
	for (int s : RecoverySteps(retried, region.qrInfo.valid)) {
		const cv::Mat image = RecoveryImage(s, retried);
		if (!DecodeRegionImage(image, hints, read))
			continue;
		KX_LOGD("recovery step %d read the region", s);
		step = s;
		region.decodeWidth = image.cols;
		region.decodeHeight = image.rows;
		region.superResolved = false;
		return true;
	}
	return false;
}

} // namespace

bool DecodeExtended(ImageResult& region, const cv::Mat& crop, ExtendedScan& scan)
{
	ZXing::DecodeHints hints;
	int32_t step = KX_STEP_NONE;
	if (!HintsFor(region.codeType, scan, hints, step))
		return false;
	const bool recover = scan.has(KX_SCAN_RECOVER);
	DecodedText read;
	bool fromRegionImage = false;
	bool found = ReadWith(region, crop, hints, recover, read, step, fromRegionImage);
	// A QR or no-code verdict may be a code of another kind: the crop once more with every symbology.
	if (!found && recover && scan.has(KX_SCAN_OTHER_CODES) && region.codeType != kCodeTypeOther &&
	    DecodeRegionImage(crop, AnotherKindHints(), read)) {
		found = true;
		step = KX_STEP_OTHER_CODE;
		region.decodeWidth = crop.cols;
		region.decodeHeight = crop.rows;
		region.superResolved = false;
	}
	if (!found)
		return false;
	region.text = read.text;
	region.format = read.format;
	region.codeType = IsQr(read.format) ? kCodeTypeQr : kCodeTypeOther;
	scan.text = read.text;
	scan.format = read.format;
	scan.step = step;
	scan.fromRegionImage = fromRegionImage;
	return true;
}

} // namespace kx
