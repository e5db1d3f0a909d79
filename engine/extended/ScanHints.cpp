// SPDX-License-Identifier: Apache-2.0
#include "engine/extended/ScanHints.h"

#include "foundation/records.h"

#include <ZXing/BarcodeFormat.h>

namespace kx {

// The base the other builders here start from, directly or through one another, so a changed
// setting reaches each one that does not override it.
ZXing::DecodeHints PipelineHints()
{
	ZXing::DecodeHints hints;
	hints.setTryHarder(true)
		.setTryRotate(true)
		.setTryDownscale(true)
		.setIsPure(false)
		.setDownscaleFactor(3)
		.setDownscaleThreshold(500)
		.setMinLineCount(2)
		.setMaxNumberOfSymbols(255)
		.setFormats(ZXing::BarcodeFormat::None)
		.setBinarizer(ZXing::Binarizer::LocalAverage)
		.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Ignore)
		.setReturnErrors(false);
	return hints;
}

ZXing::DecodeHints QrHints()
{
	ZXing::DecodeHints hints = PipelineHints();
	// Later setters replace the pipeline's values: the None format set there, which the library
	// takes as no restriction, becomes the two QR formats.
	hints.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::MicroQRCode).setMaxNumberOfSymbols(1);
	return hints;
}

ZXing::DecodeHints PlainQrHints()
{
	ZXing::DecodeHints hints = QrHints();
	hints.setTryHarder(false).setTryRotate(false).setTryDownscale(false);
	return hints;
}

ZXing::DecodeHints AnotherKindHints()
{
	ZXing::DecodeHints hints = OtherCodeHints();
	hints.setTryRotate(false);
	return hints;
}

ZXing::DecodeHints OtherCodeHints()
{
	ZXing::DecodeHints hints = PipelineHints();
	// Formats stay unrestricted; only the symbol limit differs from the pipeline.
	hints.setMaxNumberOfSymbols(1);
	return hints;
}

ZXing::DecodeHints LinearHints()
{
	ZXing::DecodeHints hints = PipelineHints();
	hints.setFormats(ZXing::BarcodeFormat::LinearCodes)
		.setTryRotate(false)
		.setTryDownscale(false)
		.setMaxNumberOfSymbols(1);
	return hints;
}

ZXing::DecodeHints BarAreaHints()
{
	ZXing::DecodeHints hints = PipelineHints();
	// Unlike LinearHints this keeps downscaling on and adds PDF417.
	hints.setFormats(ZXing::BarcodeFormat::LinearCodes | ZXing::BarcodeFormat::PDF417)
		.setTryRotate(false)
		.setMaxNumberOfSymbols(1);
	return hints;
}

int CodeTypeOfFormat(const std::string& format)
{
	// The names are compared exactly, so any other spelling, an empty one included, counts as
	// another code.
	return format == "QRCode" || format == "MicroQRCode" ? kCodeTypeQr : kCodeTypeOther;
}

// For the three classes handled, hints and step are filled in even when the request leaves the
// class unread, so the result must be checked before they are used. An unknown class leaves both
// untouched.
bool HintsFor(int codeType, const ScanRequest& request, ZXing::DecodeHints& hints, int32_t& step)
{
	switch (codeType) {
	case kCodeTypeQr:
		// With the fast option the read ends at one QR symbol; without it a QR region is read for
		// every format and up to 255 symbols.
		hints = request.has(KX_SCAN_FAST_QR) ? QrHints() : PipelineHints();
		step = KX_STEP_PIPELINE;
		return true;
	case kCodeTypeOther:
		hints = OtherCodeHints();
		step = KX_STEP_OTHER_CODE;
		return request.has(KX_SCAN_OTHER_CODES);
	case kCodeTypeNone:
		// Only QR codes: on what the classifier called no code, other readers find patterns in texture.
		hints = QrHints();
		step = KX_STEP_NONCODE;
		return request.has(KX_SCAN_RECOVER);
	default: return false; // the round codes have no decoder
	}
}

bool FirstHintsFor(int codeType, const ScanRequest& request, ZXing::DecodeHints& hints)
{
	// Under the fast option a QR region thus has two settings, PlainQrHints and then the QrHints
	// that HintsFor gives. In all other cases hints is left untouched.
	if (codeType != kCodeTypeQr || !request.has(KX_SCAN_FAST_QR))
		return false;
	hints = PlainQrHints();
	return true;
}

} // namespace kx
