// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "decode/LazyBinarizer.h"

#include <cstdint>
#include <vector>

namespace ZXing {
inline namespace kxdecode {

// Thresholds every 6 x 6 block against the mean of a window of blocks around it, read from a summed-area table.
class KX_EXPORT FastWindowBinarizer : public LazyBinarizer
{
public:
	explicit FastWindowBinarizer(Ref<LuminanceSource> source);
	~FastWindowBinarizer() override;

	Ref<Binarizer> createBinarizer(Ref<LuminanceSource> source) override;

	// Window radius in blocks for an image whose shorter side is minSide pixels.
	static int WindowRadius(int minSide);

private:
	void binarizeImage(ErrorHandler& err_handler) override;
	void fillIntegral(const uint8_t* lum);

	std::vector<uint32_t> integral_;
};

} // namespace kxdecode
} // namespace ZXing
