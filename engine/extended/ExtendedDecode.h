// SPDX-License-Identifier: Apache-2.0
#pragma once

// The extended scan's decoding: each region by its class with the hints that fit it, then, when
// that gives no text and the request asks for it, the retries; with the every-code option every
// region, each code once.

#include "engine/DecodePolicy.h"
#include "engine/stream/StreamState.h"
#include "foundation/records.h"

#include <deque>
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
	// views: a stream's earlier views of region 0, combined when region 0 is not read alone.
	explicit ExtendedDecode(const ScanRequest& request, const std::deque<View>* views = nullptr)
		: request_(request), views_(views)
	{}

	bool keepsHistory() const override { return true; }
	bool keepsEveryRegion() const override { return request_.has(KX_SCAN_EVERY_CODE); }
	bool readsWithoutRegions() const override { return request_.has(KX_SCAN_LARGE_CODES); }
	DecodeRun decode(FrameScan& frame) const override;
	bool reportsRead() const override { return true; }

private:
	void decodeOthers(FrameScan& frame) const;
	void readCombined(FrameScan& frame) const;
	DecodeRun decodeWithoutRegions(FrameScan& frame) const;
	void readWholeFrame(FrameScan& frame) const;

	ScanRequest request_;
	const std::deque<View>* views_;
};

// The policy of a request: the fixed steps when it asks for nothing beyond them.
std::unique_ptr<DecodePolicy> PolicyFor(const ScanRequest& request);

} // namespace kx
