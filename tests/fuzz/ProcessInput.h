// SPDX-License-Identifier: Apache-2.0
#pragma once

// The layout of a Process / GraphClassifyProcess fuzz input, shared by the target and the seed
// writer: the call's arguments, then what the adapter's four models answer, then the frame.
//
//   flags        bit 0 GraphClassifyProcess, bit 1 location record given, bit 2 picture asked for,
//                bit 3 the picture pointer null, bit 4 cancel flag set, bit 5 runs fail every nth
//                time, bit 6 tiny signed sizes (zero and negative included), bit 7 ProcessExtended
//                instead of Process
//   width, height  u16 each (1 + value % max side), or int8 each with bit 6
//   reserved1, reserved2  int8 each
//   failEvery    byte
//   with bit 7:  option flags u16, text capacity u16 (0xFFFF: no buffer), a size byte (bits 0-1:
//                the options record's size, 0 the whole record, 1 a byte short, 2 the second
//                version's, 3 the first's; bit 2: no options; bits 3-4 the report's size alike;
//                bit 5: no report), code entries byte (0xFF: none; bits 0-3 the count, bits 4-6
//                the entries' stride, 0 the plain one), code text capacity u16
//                (0xFFFF: no buffer), maxRegions int8, retryBudgetMs int8, streamId byte,
//                redetectFrames int8, trackMargin byte (/ 16; 0xFF: not a number)
//   detector     per head a band: a value byte, its first cell (u16, wrapped to the head) and its
//                length (byte % 65), the band's cells holding the value in all six bytes and the
//                others zero (no candidate); then a cell count (byte % 9), and per cell: head
//                (byte % 3), cell index (u16, wrapped to the head), six bytes
//   code class   six bytes; image class two bytes
//   super-resolution  a byte (0: the input enlarged, else 16 pattern bytes follow, tiled)
//   frame        the rest, tiled to width x height

#include <cstdint>

namespace kxfuzz {

enum ProcessFlags : uint8_t
{
	kGraph = 1,
	kLocation = 2,
	kPicture = 4,
	kNullPicture = 8,
	kCancel = 16,
	kFailRuns = 32,
	kTinySizes = 64,
	kExtended = 128,
};

// The size byte of the extended call.
constexpr uint8_t kNoOptions = 4;
constexpr uint8_t kNoReport = 32;

constexpr int kMaxWidth = 80;
constexpr int kMaxHeight = 64;
constexpr int kMaxCells = 8;
// Cells of a band: a crowd to rank and suppress, without the thousands of a filled head.
constexpr int kMaxBand = 64;

// Rows and columns of the detector's three heads; six bytes per cell.
constexpr int kHeadRows[3] = {60, 30, 15};
constexpr int kHeadCols[3] = {80, 40, 20};

} // namespace kxfuzz
