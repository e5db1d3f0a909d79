// SPDX-License-Identifier: Apache-2.0
// Writes code symbols for the training-data generator. Reads lines "FORMAT<TAB>TEXT<TAB>PATH"
// on standard input and writes each symbol to PATH as a binary PGM, one pixel per module and no
// quiet zone (linear symbols one pixel high). Prints "ok PATH" or "fail PATH reason" per line,
// and after "ok" a line "read PATH<TAB>TEXT": the text the library reads back from the symbol
// drawn large, what a reader of every format reports (with the check digit a retail writer adds,
// without Codabar's start and stop, an EAN-13 of a leading 0 as the UPC-A it is; empty when it
// reads none).
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

bool WritePgm(const ZXing::BitMatrix& m, const std::string& path)
{
	FILE* f = fopen(path.c_str(), "wb");
	if (f == nullptr)
		return false;
	fprintf(f, "P5\n%d %d\n255\n", m.width(), m.height());
	for (int y = 0; y < m.height(); ++y)
		for (int x = 0; x < m.width(); ++x)
			fputc(m.get(x, y) ? 0 : 255, f);
	return fclose(f) == 0;
}

std::string ReadBack(const ZXing::BitMatrix& m)
{
	constexpr int kScale = 4, kMargin = 12, kLinearRows = 30;
	const bool linear = m.height() == 1;
	const int w = (m.width() + 2 * kMargin) * kScale, h = ((linear ? kLinearRows : m.height()) + 2 * kMargin) * kScale;
	std::vector<uint8_t> pixels(size_t(w) * size_t(h), 255);
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x) {
			const int mx = x / kScale - kMargin, my = linear ? 0 : y / kScale - kMargin;
			const bool inside = mx >= 0 && mx < m.width() && y / kScale >= kMargin && y / kScale < h / kScale - kMargin;
			if (inside && my >= 0 && my < m.height() && m.get(mx, my))
				pixels[size_t(y) * size_t(w) + size_t(x)] = 0;
		}
	ZXing::DecodeHints hints;
	hints.setMaxNumberOfSymbols(1);
	const ZXing::Result r = ZXing::ReadBarcode({pixels.data(), w, h, ZXing::ImageFormat::Lum}, hints);
	return r.isValid() ? r.text() : std::string();
}

void RenderLine(const std::string& line)
{
	size_t a = line.find('\t');
	size_t b = line.rfind('\t');
	if (a == std::string::npos || a == b) {
		std::cout << "fail - malformed line" << std::endl;
		return;
	}
	std::string format = line.substr(0, a), text = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
	try {
		ZXing::BarcodeFormat f = ZXing::BarcodeFormatFromString(format);
		bool linear = ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes).testFlag(f);
		ZXing::BitMatrix m = ZXing::MultiFormatWriter(f).setMargin(0).encode(text, 0, linear ? 1 : 0);
		if (!WritePgm(m, path)) {
			std::cout << "fail " << path << std::endl;
			return;
		}
		std::cout << "ok " << path << std::endl;
		std::cout << "read " << path << "\t" << ReadBack(m) << std::endl;
	} catch (const std::exception& e) {
		std::cout << "fail " << path << " " << e.what() << std::endl;
	}
}

} // namespace

int main()
{
	std::string line;
	while (std::getline(std::cin, line))
		RenderLine(line);
	return 0;
}
