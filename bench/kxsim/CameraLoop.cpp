// SPDX-License-Identifier: Apache-2.0
#include "bench/kxsim/CameraLoop.h"

#include <algorithm>
#include <chrono>

namespace kxsim {

namespace {

// Plays a rendered clip to a reader frame by frame and records what was read against what the
// frame held. With the zoom loop on, each reading steers the controller, whose zoom is used to
// render the next frame, so frames must run in order. Without it the plain frames are used
// throughout.
FrameRecord Judged(const ClipRenderer& renderer, const Frame& frame, int index, const std::string& name)
{
	const Clip& clip = renderer.clip();
	FrameRecord r;
	r.reader = name;
	r.clip = clip.name;
	r.kind = clip.kind;
	r.frame = index;
	r.truth = frame.truth;
	r.zoom = frame.zoom;
	r.expected = clip.segments[static_cast<size_t>(frame.truth.segment)].text;
	return r;
}

FrameContext ContextOf(const Clip& clip, int index, uint32_t stream)
{
	FrameContext c;
	c.stream = stream;
	c.clipStart = index == 0;
	// Frame 0 is reported as the start of the clip and never as a scene change, even if
	// firstFrames lists it.
	c.sceneChanged =
		index > 0 && std::find(clip.firstFrames.begin(), clip.firstFrames.end(), index) != clip.firstFrames.end();
	return c;
}

} // namespace

std::string LoopName(const Reader& reader, bool zoomLoop)
{
	return reader.name() + (zoomLoop ? "+zoom" : "");
}

std::vector<FrameRecord> RunClip(const ClipRenderer& renderer, const std::vector<Frame>& plain, Reader& reader,
                                 bool zoomLoop, uint32_t stream, const ZoomSettings& settings)
{
	const Clip& clip = renderer.clip();
	const std::string name = LoopName(reader, zoomLoop);
	ZoomController zoom(settings);
	std::vector<FrameRecord> records;
	for (int i = 0; i < clip.frames() && i < static_cast<int>(plain.size()); ++i) {
		// The plain frames stand in at the lowest zoom and save a render, so they must have been
		// rendered at settings.minZoom.
		const bool unzoomed = !zoomLoop || zoom.zoom() == settings.minZoom;
		Frame zoomed;
		if (!unzoomed)
			zoomed = renderer.render(i, zoom.zoom());
		const Frame& frame = unzoomed ? plain[static_cast<size_t>(i)] : zoomed;
		FrameRecord r = Judged(renderer, frame, i, name);
		// The clock starts after rendering, so only the read is timed.
		const auto start = std::chrono::steady_clock::now();
		r.read = reader.read(frame.gray, ContextOf(clip, i, stream));
		r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
		// Both flags may be set by one frame, if it gave the expected text and another; no texts
		// set neither.
		for (const std::string& text : r.read.texts)
			(text == r.expected ? r.correct : r.wrong) = true;
		// Gets the zoom the frame was taken at; the outcome takes effect from the next frame on.
		if (zoomLoop)
			zoom.update(frame.zoom, r.read.found, r.read.zoomRatio);
		records.push_back(std::move(r));
	}
	return records;
}

} // namespace kxsim
