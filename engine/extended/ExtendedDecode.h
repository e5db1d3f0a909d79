// SPDX-License-Identifier: Apache-2.0
#pragma once

// The extended scan's decoding: each region by its class with the hints that fit it, then, when
// that gives no text and the request asks for it, the retries; with the every-code option every
// region, each code once.

#include "engine/DecodePolicy.h"
#include "engine/stream/StreamState.h"
#include "foundation/Timing.h"
#include "foundation/records.h"

#include <ZXing/DecodeHints.h>

#include <memory>

namespace kx {

// Reads one region as the request asks: its image of the fixed steps, then the retries of the
// enlarged crop before rectification and super-resolution (history.detected). A text read sets
// the region's text, format and code type (by the symbology read) and, for a retry image, its
// decode size; the corners of the read are in frame pixels.
RegionRead ReadRegion(ImageResult& region, const RegionHistory& history, const ScanRequest& request);

class ExtendedDecode : public DecodePolicy
{
public:
	// stream: a stream's earlier views of region 0, for the frame's blur to be measured against
	// and undone, and to be combined, when region 0 is not read alone.
	explicit ExtendedDecode(const ScanRequest& request, const StreamLook& stream = StreamLook())
		: request_(request), stream_(stream)
	{}

	bool keepsHistory() const override { return true; }
	bool keepsEveryRegion() const override { return request_.has(KX_SCAN_EVERY_CODE); }
	bool readsWithoutRegions() const override { return request_.has(KX_SCAN_LARGE_CODES); }
	DecodeRun decode(FrameScan& frame) const override;
	bool reportsRead() const override { return true; }
	const ScanRequest* request() const override { return &request_; }

private:
	void decodeOthers(FrameScan& frame) const;
	void readStream(FrameScan& frame) const;
	bool readDeblurred(FrameScan& frame, const ZXing::DecodeHints& hints) const;
	bool readFused(FrameScan& frame, const ZXing::DecodeHints& hints) const;
	bool readCombined(FrameScan& frame, const ZXing::DecodeHints& hints) const;
	// Whether region i is left undecoded, and the request it is read with (start: the first one's).
	bool skips(const FrameScan& frame, size_t i) const;
	ScanRequest requestFor(const FrameScan& frame, size_t i, const TimeStamp& start) const;
	DecodeRun decodeWithoutRegions(FrameScan& frame) const;
	// Whether every region that decides on the whole frame's read was read at once.
	bool wholePassRead(const FrameScan& frame) const;
	void readWholeFrame(FrameScan& frame) const;

	ScanRequest request_;
	StreamLook stream_;
};

// The policy of a request: the fixed steps when it asks for nothing beyond them.
std::unique_ptr<DecodePolicy> PolicyFor(const ScanRequest& request);

} // namespace kx
