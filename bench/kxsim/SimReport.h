// SPDX-License-Identifier: Apache-2.0
#pragma once

// The simulator's tables (aligned text or Markdown), the targets the camera loop is measured
// against, the scene table and the per-frame CSV.

#include "bench/kxsim/Measures.h"

#include <ostream>
#include <string>
#include <vector>

namespace kxsim {

void WriteSummary(std::ostream& out, const std::vector<Summary>& summaries, bool markdown);

// Frames from entering the view to the first read, per code (clip, "/2" for the code after a
// cut) and reader.
void WriteFirstReads(std::ostream& out, const std::vector<Episode>& episodes, bool markdown);

// Per kind and reader: the first read, and the frames in view after it read, by motion blur.
void WriteBlurShares(std::ostream& out, const std::vector<Summary>& summaries, bool markdown);
// Each target with what was measured, for the readers it needs that ran (records: for the frame by
// frame comparisons).
void WriteTargets(std::ostream& out, const std::vector<Summary>& summaries, const std::vector<FrameRecord>& records,
                  bool markdown);

// The fixed scenes: code, path, light and what they give at zoom 1.
void WriteScenes(std::ostream& out, bool markdown);

// One line per reader and frame.
bool WriteCsv(const std::string& path, const std::vector<FrameRecord>& records);

// A table's rows as aligned text or Markdown; the first `left` columns left-aligned, the others right.
void WriteTable(std::ostream& out, const std::vector<std::string>& head,
                const std::vector<std::vector<std::string>>& rows, bool markdown, size_t left = 1);

} // namespace kxsim
