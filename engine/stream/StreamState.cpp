// SPDX-License-Identifier: Apache-2.0
#include "engine/stream/StreamState.h"

#include "KXScanCode.h"

#include <algorithm>

namespace kx {

namespace {

// A text read within this many frames (about two seconds at 30 a second) is a repeat.
constexpr int64_t kRepeatFrames = 60;

} // namespace

bool StreamState::readBefore(const std::string& text, const std::string& format) const
{
	// The entry must come from an earlier frame: noteRead stamps the current one, and a text met
	// twice in one frame is no repeat. A text read in frame 10 still counts in frame 70, not in
	// 71.
	return std::any_of(recent.begin(), recent.end(), [&](const RecentText& r) {
		return r.text == text && r.format == format && r.frame < frames && frames - r.frame <= kRepeatFrames;
	});
}

void StreamState::noteRead(const std::string& text, const std::string& format)
{
	// Dropping the old entry first keeps one per text and format, and the expired ones go with it,
	// so the list cannot grow without end.
	recent.erase(std::remove_if(recent.begin(), recent.end(),
	                            [&](const RecentText& r) {
									return (r.text == text && r.format == format) || frames - r.frame > kRepeatFrames;
								}),
	             recent.end());
	recent.push_back(RecentText{text, format, frames});
}

void StreamState::reset()
{
	// Use finds a stream by its id, so the id has to outlive the wipe.
	const uint32_t keep = id;
	*this = StreamState();
	id = keep;
}

StreamState& StreamTable::Use(uint32_t id, cv::Size frameSize, bool reset)
{
	auto it = std::find_if(streams_.begin(), streams_.end(), [&](const StreamState& s) { return s.id == id; });
	if (it == streams_.end()) {
		if (streams_.size() >= size_t(KX_MAX_STREAMS))
			streams_.erase(
				std::min_element(streams_.begin(), streams_.end(),
			                     [](const StreamState& a, const StreamState& b) { return a.lastUse < b.lastUse; }));
		streams_.emplace_back();
		it = streams_.end() - 1;
		it->id = id;
	}
	if (reset || it->frameSize != frameSize) {
		it->reset();
		it->frameSize = frameSize;
	}
	it->lastUse = ++clock_;
	++it->frames;
	// The reference points into a vector: a later Use or Clear can move or erase the stream behind
	// it.
	return *it;
}

void StreamTable::Clear()
{
	streams_.clear();
}

StreamTable& Streams()
{
	static StreamTable table;
	return table;
}

} // namespace kx
