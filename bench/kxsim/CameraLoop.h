// SPDX-License-Identifier: Apache-2.0
#pragma once

// One reader over one clip as a camera app runs it: frame after frame, every frame read, and
// with the zoom loop each next frame taken at the zoom the reader's answers asked for.

#include "bench/kxsim/Renderer.h"
#include "bench/kxsim/SimReaders.h"
#include "bench/kxsim/ZoomController.h"

#include <string>
#include <vector>

namespace kxsim {

struct FrameRecord
{
	std::string reader; // the reader's name, "+zoom" with the zoom loop
	std::string clip;
	Kind kind = Kind::Approach;
	int frame = 0;
	FrameTruth truth;
	double zoom = 1;
	FrameRead read;
	std::string expected; // the text of the code in view
	bool correct = false; // the expected text was among the texts read
	bool wrong = false;   // another text was
	double ms = 0;        // the read's wall-clock time
};

// The name of a reader in the loop or not.
std::string LoopName(const Reader& reader, bool zoomLoop);

// plain: the clip's frames at zoom 1 (rendered once and shared by every reader); with zoomLoop
// the frames are rendered at the loop's zoom, and plain ones reused while it is 1.
std::vector<FrameRecord> RunClip(const ClipRenderer& renderer, const std::vector<Frame>& plain, Reader& reader,
                                 bool zoomLoop, uint32_t stream, const ZoomSettings& zoom = ZoomSettings());

} // namespace kxsim
