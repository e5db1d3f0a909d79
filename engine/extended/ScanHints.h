// SPDX-License-Identifier: Apache-2.0
#pragma once

// The decode settings the engine reads regions with, one place for all of them.

#include "engine/ScanRequest.h"

#include <ZXing/DecodeHints.h>

#include <string>

namespace kx {

// The hints of the scanning pipeline: every format, many symbols, try harder, rotate and downscale.
ZXing::DecodeHints PipelineHints();

// The pipeline's hints for QR codes alone, stopping at the first symbol.
ZXing::DecodeHints QrHints();

// The QR formats with plain options (no try-harder, rotation or downscaling), the first symbol:
// most QR regions read so in a third of the time.
ZXing::DecodeHints PlainQrHints();

// A region classified "othercode": every format, up to the first symbol. The library compares
// the results of a read of many symbols by an assertion that fails on a linear code read on
// several lines (docs/library-assertions.md), and the guard leaves the read with nothing.
ZXing::DecodeHints OtherCodeHints();

// The last try of a region classified QR or no code: every symbology on the whole crop (fine Aztec
// modules do not survive scaling), but no rotated retry of linear codes, which costs the most.
ZXing::DecodeHints AnotherKindHints();

// Lines across the bars of a linear code: its formats alone, every line read (try harder), no
// rotation (the lines run across the bars), two lines that agree.
ZXing::DecodeHints LinearHints();

// An area with bars turned upright: the linear and stacked formats, try harder, no rotation, up
// to the first symbol (as OtherCodeHints).
ZXing::DecodeHints BarAreaHints();

// The code type of a text of this symbology: "qrcode" for the QR formats, "othercode" for the rest.
int CodeTypeOfFormat(const std::string& format);

// The hints a region of this class is read with under the request, and the step its own image
// counts as; false for a class the request leaves unread.
bool HintsFor(int codeType, const ScanRequest& request, ZXing::DecodeHints& hints, int32_t& step);

// The cheaper hints a region of this class is read with first under the request, before those
// of HintsFor; false when there are none.
bool FirstHintsFor(int codeType, const ScanRequest& request, ZXing::DecodeHints& hints);

} // namespace kx
