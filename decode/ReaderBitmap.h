// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/Result.h>

namespace ZXing {
inline namespace kxdecode {

// One binarized image of one pyramid layer as the symbology readers see it, with the inverted flag
// of the second pass. The installed library reads whole images only, so each bitmap says how its
// black pixels reach the library's readers.
class KX_EXPORT ReaderBitmap
{
public:
	explicit ReaderBitmap(const ImageView& view) : view_(view) {}
	virtual ~ReaderBitmap() = default;
	ReaderBitmap(const ReaderBitmap&) = delete;
	ReaderBitmap& operator=(const ReaderBitmap&) = delete;

	int width() const { return view_.width(); }
	int height() const { return view_.height(); }
	const ImageView& view() const { return view_; }

	void invert() { inverted_ = !inverted_; }
	bool inverted() const { return inverted_; }

	// At most maxSymbols symbols of this bitmap (the library's count rule), read with the given settings.
	virtual Results readMultiple(const DecodeHints& hints, int maxSymbols) const = 0;
	// One result, invalid when nothing was found.
	Result read(const DecodeHints& hints) const;

protected:
	// The settings of one library call on this bitmap's image alone: no downscaling of its own.
	static DecodeHints LayerHints(const DecodeHints& hints, int maxSymbols);

private:
	ImageView view_;
	bool inverted_ = false;
};

} // namespace kxdecode
} // namespace ZXing
