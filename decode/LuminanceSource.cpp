// SPDX-License-Identifier: Apache-2.0
#include "decode/LuminanceSource.h"

namespace ZXing {
// Supplies the defaults of a gray source: cropping and rotating are unsupported and give an empty
// reference without setting an error, so callers ask the matching query first. The text dump reads
// its pixels through the virtual getRow.
inline namespace kxdecode {

LuminanceSource::LuminanceSource(int width, int height) : width_(width), height_(height) {}

LuminanceSource::~LuminanceSource() = default;

bool LuminanceSource::isCropSupported() const
{
	return false;
}

Ref<LuminanceSource> LuminanceSource::crop(int, int, int, int, ErrorHandler&) const
{
	return Ref<LuminanceSource>();
}

bool LuminanceSource::isRotateSupported() const
{
	return false;
}

Ref<LuminanceSource> LuminanceSource::rotateCounterClockwise(ErrorHandler&) const
{
	return Ref<LuminanceSource>();
}

LuminanceSource::operator std::string() const
{
	std::string result;
	ArrayRef<char> row;
	ErrorHandler err_handler;
	for (int y = 0; y < height_; ++y) {
		row = getRow(y, row, err_handler);
		// A failing row ends the dump, and the lines before it are still returned.
		if (err_handler.ErrCode())
			break;
		for (int x = 0; x < width_; ++x) {
			// Where char is signed, 0x90 would otherwise turn into a huge value and print as a
			// blank instead of ".".
			unsigned luminance = static_cast<unsigned char>(row[x]);
			result += luminance < 0x40 ? '#' : luminance < 0x80 ? '+' : luminance < 0xC0 ? '.' : ' ';
		}
		result += '\n';
	}
	return result;
}

} // namespace kxdecode
} // namespace ZXing
