// SPDX-License-Identifier: Apache-2.0
#pragma once

// ProcessExtended's options and report records, version by version: a field is read or written
// only where the record's size holds it.

#include "KXScanCode.h"
#include "engine/ScanRequest.h"

namespace kx {

// False, with the message logged, for records the call must refuse.
bool ExtendedRecordsValid(const KXScanOptions* options, const KXScanReport* report);

// The request the options make; none for null options.
ScanRequest RequestOf(const KXScanOptions* options);

// Region 0's full text into the caller's buffer when it fits, every code into the caller's
// entries and text buffer as far as they reach, and the report of what was read.
void Deliver(const ScanOutcome& outcome, const KXScanOptions* options, KXScanReport* report);

// What a call refused before it scanned says in its report: no step, no flags applied.
void DeliverRefusal(KXScanReport* report);

} // namespace kx
