// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ZXing/ImageView.h>

#include <cstdint>
#include <memory>

namespace ZXing {
inline namespace kxdecode {

// A dense 8-bit gray image that owns its pixels, seen as a Lum view.
class LumImage : public ImageView
{
public:
	LumImage() : ImageView(nullptr, 0, 0, ImageFormat::Lum) {}
	LumImage(int width, int height)
		: ImageView(nullptr, width, height, ImageFormat::Lum),
		  memory_(width > 0 && height > 0 ? new uint8_t[static_cast<size_t>(width) * height]() : nullptr)
	{
		_data = memory_.get();
	}

	uint8_t* pixels() { return memory_.get(); }

private:
	std::unique_ptr<uint8_t[]> memory_;
};

} // namespace kxdecode
} // namespace ZXing
