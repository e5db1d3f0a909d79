// SPDX-License-Identifier: Apache-2.0
#pragma once

// What a camera app's user feels, from the per-frame records: how soon a code is read after it
// comes into view, whether it stays read, wrong texts, and what each frame costs.

#include "bench/kxsim/CameraLoop.h"

#include <limits>
#include <string>
#include <vector>

namespace kxsim {

constexpr double kNever = std::numeric_limits<double>::infinity();

// The frames after a first read are counted by their motion blur: under 2, 2 to 4, 4 to 8 and
// 8 pixels or more.
constexpr int kBlurBands = 4;
constexpr double kBlurBandEdges[kBlurBands - 1] = {2.0, 4.0, 8.0};
int BlurBand(double motionPixels);

// Frames in view after the first read, and of those the ones read.
struct Held
{
	int frames = 0, read = 0;
	void add(bool r)
	{
		++frames;
		read += r;
	}
	void add(const Held& h)
	{
		frames += h.frames;
		read += h.read;
	}
};

// One code's appearance in one clip (a segment) for one reader.
struct Episode
{
	std::string reader, clip;
	Kind kind = Kind::Approach;
	int segment = 0;
	int enter = -1;               // first frame with the code in view, -1 never
	int firstRead = -1;           // first frame that read it, -1 never
	double framesToRead = kNever; // from entering to the first read
	double msToRead = kNever;     // the same in time: the frames between at 30 a second, plus the read
	int held = 0;                 // frames in view after the first read...
	int heldRead = 0;             // ...and of those, read
	Held heldByBlur[kBlurBands];  // the same by the frames' motion blur
	int wrongFrames = 0;          // frames with a text other than the code's
};

// records: readers over clips, each reader's clip in frame order, as RunClip gives them.
std::vector<Episode> EpisodesOf(const std::vector<FrameRecord>& records);

struct Summary
{
	std::string kind; // a kind's name or "all"
	std::string reader;
	int codes = 0, read = 0;      // episodes with the code in view, and those read
	double medianFrames = kNever; // to the first read, unread codes counted as never
	double medianMs = kNever;
	int held = 0, heldRead = 0;
	Held heldByBlur[kBlurBands];
	int wrongFrames = 0;
	int frames = 0;
	double medianFrameMs = 0; // over every frame
	double medianHeldMs = 0;  // over the frames in view after the first read
	int tracked = 0;          // frames the stream option read without the detector
	double medianTrackedMs = 0;
	double totalS = 0; // every read of the run
};

// Per kind (in table order) and reader (in the order first seen), then "all" per reader.
std::vector<Summary> Summarise(const std::vector<FrameRecord>& records);

// Frame by frame against a reference reader over the same clips: the frames in view the reference
// reads and the reader does not, and the codes the reader first reads later (or never).
struct Against
{
	int framesLost = 0, framesGained = 0;
	int codesLater = 0, codes = 0;
};
Against Compare(const std::vector<FrameRecord>& records, const std::string& reader, const std::string& reference);

} // namespace kxsim
