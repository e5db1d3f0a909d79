// SPDX-License-Identifier: Apache-2.0
#pragma once

// What the engine keeps of a caller's stream of frames (the stream option of ProcessExtended):
// where its codes were, recent views of them, and the texts read lately. Every other scan keeps
// nothing between frames.

#include <opencv2/core.hpp>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace kx {

// A code the stream looks for first in its next frame.
struct TrackedCode
{
	cv::Rect box; // frame pixels: where it was last read or found
	bool read = false;
};

// One earlier view of region 0: the pixels of the frame around it.
struct View
{
	cv::Mat pixels;
	cv::Rect rect; // frame pixels of pixels
};

// What a stream hands the decoding of one frame: region 0's earlier views, and whether the
// frame's motion blur, measured against them, is undone when region 0 is not read alone.
struct StreamLook
{
	const std::deque<View>* views = nullptr;
	bool deblur = false;
	cv::Point2f* blur = nullptr; // receives the blur measured, when the decoding measured one
};

// A text read lately, and the last frame it was read in.
struct RecentText
{
	std::string text, format;
	int64_t frame = 0;
};

struct StreamState
{
	uint32_t id = 0;
	cv::Size frameSize;
	int64_t frames = 0;               // frames of the stream, the current one included
	int framesSinceDetection = 0;     // frames since the detector last ran
	std::vector<TrackedCode> tracked; // region 0's code first
	std::deque<View> views;           // region 0's last views, newest first
	std::vector<RecentText> recent;
	uint64_t lastUse = 0;

	// Whether text was read in one of the stream's previous frames.
	bool readBefore(const std::string& text, const std::string& format) const;
	void noteRead(const std::string& text, const std::string& format);
	void reset();
};

// The live streams, at most KX_MAX_STREAMS; the one used longest ago makes room for a new one.
class StreamTable
{
public:
	// The stream of id for a frame of this size, new or reset when the size differs (or reset asks).
	StreamState& Use(uint32_t id, cv::Size frameSize, bool reset);
	void Clear();
	size_t size() const { return streams_.size(); }

private:
	std::vector<StreamState> streams_;
	uint64_t clock_ = 0;
};

// The engine's streams; used under the engine lock only, emptied by the last DeInit.
StreamTable& Streams();

} // namespace kx
