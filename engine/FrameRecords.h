// SPDX-License-Identifier: Apache-2.0
#pragma once

// The caller's records of one scan. They describe region 0 alone: every rule of that lives here,
// so that reading every region changes what is read, not what these records say.

#include "engine/DecodePolicy.h"
#include "engine/FrameScan.h"
#include "foundation/Timing.h"
#include "foundation/records.h"

#include <vector>

namespace kx {

// A region was found: the flag and the zoom for the next frames.
void WriteFound(const ZoomInfoResult& zoom, CodeInfoResult* codeResult);

// Region 0's class into the record, and the class the rest of the scan goes by.
void WriteClasses(FrameScan& frame, CodeInfoResult* codeResult);

// The super-resolution flags, when region 0 is decoded at the network's output size.
void WriteSuperResolution(const FrameScan& frame, CodeInfoResult* codeResult, CodePointLocationInfo& location);

// What decoding gave: its time, and region 0's text (with what was read, under a policy that
// reports it).
void WriteDecoded(const FrameScan& frame, const DecodeRun& run, bool reportsRead, const TimeStamp& start,
                  CodeInfoResult* codeResult, CodePointLocationInfo& location);

// The location record from region 0 and the decoded text.
void WriteLocation(const std::vector<ImageResult>& regions, const CodeInfoResult* codeResult,
                   CodePointLocationInfo& location);

} // namespace kx
