// SPDX-License-Identifier: Apache-2.0
#include "engine/DecodePolicy.h"

#include "decode/RegionDecode.h"
#include "engine/extended/ScanHints.h"
#include "foundation/Log.h"

namespace kx {

DecodeRun FixedDecode::decode(FrameScan& frame) const
{
	if (frame.reportedType != kCodeTypeQr || frame.regions.empty())
		return {};
	frame.reads.assign(frame.regions.size(), RegionRead());
	for (size_t i = 0; i < frame.regions.size(); ++i) {
		DecodedText read;
		if (!DecodeRegionImage(frame.regions[i].image, PipelineHints(), read))
			continue;
		ImageResult& region = frame.regions[i];
		region.text = read.text;
		region.format = read.format;
		if (!region.text.empty())
			frame.reads[i] = RegionRead{read.text, read.format, KX_STEP_PIPELINE, true};
		KX_LOGD("the index of %d code string is %s", static_cast<int>(i), region.text.c_str());
	}
	return {frame.regions[0].codeType == kCodeTypeQr, true};
}

} // namespace kx
