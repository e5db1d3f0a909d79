// SPDX-License-Identifier: Apache-2.0
// Sees the library's ReadBarcodes, as LibraryReader.cpp does; never the driver's header.
#include "decode/guard/LibraryWarmUp.h"

#include "decode/guard/GuardedRead.h"
#include "foundation/Log.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <exception>
#include <string>
#include <vector>

namespace ZXing {
inline namespace kxdecode {

namespace {

struct Sample
{
	BarcodeFormat format;
	const char* text;
};

constexpr Sample kSamples[] = {
	{BarcodeFormat::QRCode, "KX warm"}, {BarcodeFormat::DataMatrix, "KX warm"}, {BarcodeFormat::Aztec, "KX warm"},
	{BarcodeFormat::PDF417, "KX warm"}, {BarcodeFormat::Code128, "KX128"},      {BarcodeFormat::Code39, "KX39"},
	{BarcodeFormat::Code93, "KX93"},    {BarcodeFormat::Codabar, "A1234B"},     {BarcodeFormat::ITF, "123456"},
	{BarcodeFormat::EAN8, "1234567"},   {BarcodeFormat::EAN13, "123456789012"}, {BarcodeFormat::UPCA, "12345678901"},
	{BarcodeFormat::UPCE, "1234567"},
};

constexpr int kModule = 3;
constexpr int kQuiet = 10; // modules
constexpr int kLinearRows = 12;

// The symbol drawn black on white with a quiet zone, as the gray image a reader sees.
std::vector<uint8_t> Draw(const BitMatrix& bits, bool linear, int& width, int& height)
{
	const int rows = linear ? kLinearRows : bits.height();
	width = (bits.width() + 2 * kQuiet) * kModule;
	height = (rows + 2 * kQuiet) * kModule;
	std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 255);
	for (int y = 0; y < rows * kModule; ++y)
		for (int x = 0; x < bits.width() * kModule; ++x)
			if (bits.get(x / kModule, linear ? 0 : y / kModule))
				pixels[static_cast<size_t>(y + kQuiet * kModule) * width + x + kQuiet * kModule] = 0;
	return pixels;
}

// Everything the decode layer asks of a result.
void Touch(const Results& results)
{
	for (const Result& r : results) {
		(void)r.text();
		(void)r.bytes();
		(void)r.contentType();
		(void)r.hasECI();
		(void)ToString(r.format());
		(void)ToString(BarcodeFormats(r.format()));
	}
}

void WarmUp(const Sample& sample)
{
	const bool linear = BarcodeFormats(BarcodeFormat::LinearCodes).testFlag(sample.format);
	const BitMatrix bits = MultiFormatWriter(sample.format).setMargin(0).encode(std::string(sample.text), 0, 0);
	int width = 0, height = 0;
	const std::vector<uint8_t> pixels = Draw(bits, linear, width, height);
	const ImageView view(pixels.data(), width, height, ImageFormat::Lum);
	DecodeHints hints;
	hints.setTryHarder(true).setTryRotate(true).setMinLineCount(2);
	Touch(ReadBarcodes(view, hints));
	// The binarizers the decode layer hands the library, on one symbol.
	if (sample.format == BarcodeFormat::QRCode)
		for (Binarizer b : {Binarizer::GlobalHistogram, Binarizer::FixedThreshold, Binarizer::BoolCast})
			Touch(ReadBarcodes(view, DecodeHints(hints).setBinarizer(b)));
}

} // namespace

void WarmUpLibrary()
{
	for (const Sample& sample : kSamples) {
		try {
			if (!RunGuardedRead([&] { WarmUp(sample); }, true))
				KX_LOGE("vrk zxing-cpp's warm-up read of \"%s\" was abandoned", sample.text);
		} catch (const std::exception& e) {
			KX_LOGE("vrk zxing-cpp's warm-up read of \"%s\" failed: %s", sample.text, e.what());
		}
	}
}

} // namespace kxdecode
} // namespace ZXing
