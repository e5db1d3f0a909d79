// SPDX-License-Identifier: Apache-2.0
#include "engine/DecodePolicy.h"

#include "decode/RegionDecode.h"
#include "engine/ExtendedDecode.h"
#include "engine/ScanHints.h"
#include "foundation/Log.h"

namespace kx {

// Decodes the regions of a frame whose reported class is QR and says what the caller may record.
// PolicyFor chooses between this and the extended scan by the request's flags.
DecodeRun FixedDecode::decode(FrameScan& frame) const
{
	if (frame.reportedType != kCodeTypeQr || frame.regions.empty())
		return {};
	// Old reads are dropped, and a region that fails keeps a default entry, so indexes match those
	// of the regions.
	frame.reads.assign(frame.regions.size(), RegionRead());
	for (size_t i = 0; i < frame.regions.size(); ++i) {
		DecodedText read;
		if (!DecodeRegionImage(frame.regions[i].image, PipelineHints(), read))
			continue;
		ImageResult& region = frame.regions[i];
		region.text = read.text;
		region.format = read.format;
		// A decode that succeeds with empty text updates the region but is not entered as a read.
		if (!region.text.empty())
			frame.reads[i] = RegionRead{read.text, read.format, KX_STEP_PIPELINE, true};
		KX_LOGD("the index of %d code string is %s", static_cast<int>(i), region.text.c_str());
	}
	// Depends on region 0's class, not on whether decoding succeeded.
	return {frame.regions[0].codeType == kCodeTypeQr, true};
}

std::unique_ptr<DecodePolicy> PolicyFor(const ScanRequest& request)
{
	if (request.flags == 0)
		return std::make_unique<FixedDecode>();
	return std::make_unique<ExtendedDecode>(request);
}

} // namespace kx
