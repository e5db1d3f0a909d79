// SPDX-License-Identifier: Apache-2.0
// The decode driver ReadBarcodes, each legacy binarizer and our own QR locator and grid sampler on
// arbitrary small images.
//
//   selector  byte: 0..3 the driver (luminance, BGR, BGRX, RGB views), 8..15 our QR locator and
//             grid sampler (luminance), the others one legacy binarizer
//   hints     byte: try harder, rotate, downscale, pure, formats cut to QR codes; byte: max symbols
//   width, height  1 + byte % 96 each; row padding byte % 8
//   pixels    the rest, tiled
#include "FuzzInput.h"

#include "decode/AdaptiveThresholdMeanBinarizer.h"
#include "decode/CreateBitmap.h"
#include "decode/FastWindowBinarizer.h"
#include "decode/GlobalHistogramBinarizerEx.h"
#include "decode/ImgSource.h"
#include "decode/ReadBarcodes.h"
#include "decode/SimpleAdaptiveBinarizer.h"
#include "decode/qr/QrGridRead.h"
#include "decode/qr/QrLocator.h"
#include "KXHostPlatform.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

using namespace ZXing;
using LegacyBinarizer = ZXing::kxdecode::Binarizer;

namespace {

constexpr int kMaxSide = 96;

DecodeHints HintsFrom(uint8_t bits, uint8_t maxSymbols)
{
	DecodeHints hints;
	hints.setTryHarder(bits & 1).setTryRotate(bits & 2).setTryDownscale(bits & 4).setIsPure(bits & 8);
	if (bits & 16)
		hints.setFormats(BarcodeFormat::QRCode);
	hints.setMaxNumberOfSymbols(maxSymbols);
	return hints;
}

// Every operation of one legacy binarizer; checks that a matrix has the image's size.
void Exercise(Ref<LegacyBinarizer> b, int width, int height, uint8_t rowPick)
{
	ErrorHandler err;
	Ref<BitMatrixEx> m = b->getBlackMatrix(err);
	if (!m.empty() && (m->getWidth() != width || m->getHeight() != height))
		abort();
	ErrorHandler err2;
	Ref<BitMatrixEx> inv = b->getInvertedMatrix(err2);
	if (!inv.empty() && (inv->getWidth() != width || inv->getHeight() != height))
		abort();
	ErrorHandler err3;
	Ref<BitArrayEx> row = b->getBlackRow(rowPick % height, Ref<BitArrayEx>(), err3);
	if (!row.empty() && row->getSize() != width)
		abort();
	ErrorHandler err4;
	b->getBlackRow(height + rowPick, Ref<BitArrayEx>(), err4); // a row outside the image
}

void RunLegacy(int which, const std::vector<uint8_t>& lum, int width, int height, uint8_t rowPick)
{
	Ref<LuminanceSource> source = ImgSource::create(lum.data(), width, height);
	switch (which % 4) {
	case 0: Exercise(Ref<LegacyBinarizer>(new GlobalHistogramBinarizerEx(source)), width, height, rowPick); break;
	case 1: Exercise(Ref<LegacyBinarizer>(new FastWindowBinarizer(source)), width, height, rowPick); break;
	case 2: Exercise(Ref<LegacyBinarizer>(new SimpleAdaptiveBinarizer(source)), width, height, rowPick); break;
	default: Exercise(Ref<LegacyBinarizer>(new AdaptiveThresholdMeanBinarizer(source)), width, height, rowPick); break;
	}
}

// Corners of a located code and of a read one must be numbers: the engine maps them into frames.
void RunQrGrid(std::vector<uint8_t>& lum, int width, int height)
{
	const cv::Mat gray(height, width, CV_8UC1, lum.data());
	kx::qr::QrLocation location;
	if (kx::qr::LocateQr(gray, location))
		for (const cv::Point2f& p : location.corners)
			if (!std::isfinite(p.x) || !std::isfinite(p.y))
				abort();
	kx::DecodedText text;
	if (kx::qr::ReadQrGrid(gray, text) && (text.format != "QRCode" || !std::isfinite(text.corners[0].x)))
		abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	KXLogSetSink(KX_LOG_SINK_NONE, nullptr);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	kxfuzz::FuzzInput in(data, size);
	const uint8_t selector = in.Byte();
	const uint8_t hintBits = in.Byte();
	const uint8_t maxSymbols = in.Byte();
	const int width = 1 + in.Byte() % kMaxSide;
	const int height = 1 + in.Byte() % kMaxSide;
	const int padding = in.Byte() % 8;
	const uint8_t rowPick = in.Byte();

	if (selector >= 8 && selector < 16) {
		std::vector<uint8_t> lum = in.Tiled(static_cast<size_t>(width) * height);
		RunQrGrid(lum, width, height);
		return 0;
	}
	if (selector >= 4) {
		std::vector<uint8_t> lum = in.Tiled(static_cast<size_t>(width) * height);
		RunLegacy(selector - 4, lum, width, height, rowPick);
		// The same image through the strategy's bitmap, as the driver builds it.
		ImageView view(lum.data(), width, height, ImageFormat::Lum);
		auto bitmap = CreateBitmap(static_cast<BinarizerEnum>(selector % 8), view);
		if (bitmap) {
			bitmap->readMultiple(HintsFrom(hintBits, maxSymbols), maxSymbols);
			bitmap->invert();
			bitmap->read(HintsFrom(hintBits, maxSymbols));
		}
		return 0;
	}

	static const ImageFormat kFormats[4] = {ImageFormat::Lum, ImageFormat::BGR, ImageFormat::BGRX, ImageFormat::RGB};
	static const int kChannels[4] = {1, 3, 4, 3};
	const int channels = kChannels[selector];
	const int rowStride = width * channels + padding;
	// Exactly the view's bytes: the last row without its padding.
	std::vector<uint8_t> pixels = in.Tiled(static_cast<size_t>(rowStride) * (height - 1) + width * channels);
	try {
		ImageView view(pixels.data(), width, height, kFormats[selector], rowStride, channels);
		Results results = ReadBarcodes(view, HintsFrom(hintBits, maxSymbols));
		if (maxSymbols > 0 && results.size() > maxSymbols)
			abort();
		ReadBarcode(view, HintsFrom(hintBits, maxSymbols));
	} catch (const std::invalid_argument&) {
		// The library side refuses some settings, as documented.
	}
	return 0;
}
