// SPDX-License-Identifier: Apache-2.0
// Writes code symbols for the training-data generator. Reads lines "FORMAT<TAB>TEXT<TAB>PATH"
// on standard input and writes each symbol to PATH as a binary PGM, one pixel per module and no
// quiet zone (linear symbols one pixel high). Prints "ok PATH" or "fail PATH reason" per line.
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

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
		std::cout << (WritePgm(m, path) ? "ok " : "fail ") << path << std::endl;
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
