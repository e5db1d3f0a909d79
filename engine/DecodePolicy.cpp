// SPDX-License-Identifier: Apache-2.0
#include "engine/DecodePolicy.h"

#include "decode/RegionDecode.h"
#include "engine/extended/ScanHints.h"
#include "foundation/Log.h"

namespace kx {

namespace {

// Decodes a frame's regions one after another under the fixed steps; a text that is not empty
// lands in the region and, through TakeSymbol, in the read at the same index. ContentOf turns the
// decoder's content type into the public constant.
int32_t ContentOf(ZXing::ContentType type)
{
	switch (type) {
	case ZXing::ContentType::Text: return KX_CONTENT_TEXT;
	case ZXing::ContentType::Binary: return KX_CONTENT_BINARY;
	case ZXing::ContentType::Mixed: return KX_CONTENT_MIXED;
	case ZXing::ContentType::GS1: return KX_CONTENT_GS1;
	case ZXing::ContentType::ISO15434: return KX_CONTENT_ISO15434;
	case ZXing::ContentType::UnknownECI: return KX_CONTENT_UNKNOWN_ECI;
	}
	return KX_CONTENT_BINARY; // a hint this library does not know: the bytes as they are
}

} // namespace

void TakeSymbol(const DecodedText& symbol, RegionRead& read)
{
	read.text = symbol.text;
	read.format = symbol.format;
	read.bytes = symbol.bytes;
	read.content = ContentOf(symbol.content);
	read.eci = symbol.eci;
	read.mirrored = symbol.mirrored;
}

DecodeRun FixedDecode::decode(FrameScan& frame) const
{
	// Any other reported class leaves frame.reads untouched and both flags of the run false.
	if (frame.reportedType != kCodeTypeQr || frame.regions.empty())
		return {};
	// Default reads come first, so index i matches in both lists even when a region fails.
	frame.reads.assign(frame.regions.size(), RegionRead());
	for (size_t i = 0; i < frame.regions.size(); ++i) {
		DecodedText read;
		if (!DecodeRegionImage(frame.regions[i].image, PipelineHints(), read))
			continue;
		ImageResult& region = frame.regions[i];
		region.text = read.text;
		region.format = read.format;
		// A decode that succeeds with empty text still overwrites the region's text and format,
		// but its read stays at the default.
		if (!region.text.empty()) {
			TakeSymbol(read, frame.reads[i]);
			frame.reads[i].step = KX_STEP_PIPELINE;
			frame.reads[i].fromRegionImage = true;
		}
		KX_LOGD("the index of %d code string is %s", static_cast<int>(i), region.text.c_str());
	}
	// Region 0's own class decides the timing; delivers is true even when nothing was read.
	return {frame.regions[0].codeType == kCodeTypeQr, true};
}

} // namespace kx
