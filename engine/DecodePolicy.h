// SPDX-License-Identifier: Apache-2.0
#pragma once

// What decoding does with a frame's regions: the fixed steps of Process, or the extended scan.
// The entry point picks one per call from the request (PolicyFor) and hands it to the scan.

#include "decode/RegionDecode.h"
#include "engine/FrameScan.h"
#include "engine/ScanRequest.h"

namespace kx {

// What a policy's decoding of one frame means for the caller's records.
struct DecodeRun
{
	bool timed = false;    // its time goes into the location record
	bool delivers = false; // region 0's text goes into the caller's record
};

class DecodePolicy
{
public:
	virtual ~DecodePolicy() = default;

	// Whether the scan keeps each region's history (FrameScan::history): its crop as detection cut
	// it, and where the pixels of its images lie in the frame.
	virtual bool keepsHistory() const = 0;
	// Whether detection keeps every box after the central one.
	virtual bool keepsEveryRegion() const = 0;
	// Whether a frame in which detection found nothing is still decoded (as a region of its own).
	virtual bool readsWithoutRegions() const { return false; }
	// Decodes the regions: fills frame.reads, one per region, and the text of each region read.
	virtual DecodeRun decode(FrameScan& frame) const = 0;
	// The extended scan's request, which may ask detection for more (nullptr: the fixed steps).
	virtual const ScanRequest* request() const { return nullptr; }
	// Whether the records describe what was read (its class, and whether the super-resolved image
	// gave it) rather than what the fixed steps saw.
	virtual bool reportsRead() const = 0;
};

// A symbol's text, bytes and symbology into a region's read; its step and corners stay.
void TakeSymbol(const DecodedText& symbol, RegionRead& read);

// Process: when the reported class is "qrcode", every region with the pipeline's hints.
class FixedDecode : public DecodePolicy
{
public:
	bool keepsHistory() const override { return false; }
	bool keepsEveryRegion() const override { return false; }
	DecodeRun decode(FrameScan& frame) const override;
	bool reportsRead() const override { return false; }
};

} // namespace kx
