// SPDX-License-Identifier: Apache-2.0
#include "bench/kxsim/Measures.h"

#include "tools/common/Stats.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

namespace kxsim {

namespace {

// Reduces the flat list of frame records to episodes and summaries. The list is cut into runs of
// one reader over one clip, each run into segments, and each segment becomes one Episode;
// Summarise then pools episodes and single frames per kind and reader, while Compare sets two
// readers side by side. The cutting relies on the records of a run being adjacent and in frame
// order.
struct Span
{
	// Half open: to is one past the last record.
	size_t from, to;
};

// Contiguous records whose key is the same.
template <class SameAs>
std::vector<Span> Spans(const std::vector<FrameRecord>& records, size_t from, size_t to, SameAs same)
{
	std::vector<Span> out;
	// i runs up to and including to, so that the last span is closed as well; the i == to test
	// comes first and keeps records[to] from being read. Keys A A B give {0, 2} and {2, 3}, and an
	// empty range gives no span.
	for (size_t i = from + 1; i <= to; ++i)
		if (i == to || !same(records[i], records[from])) {
			out.push_back({from, i});
			from = i;
		}
	return out;
}

// a is the later record and b the first of its run. The frame test parts two runs of the same
// reader over the same clip, since the second starts again at a frame number no higher than the
// first one's start.
bool SameRun(const FrameRecord& a, const FrameRecord& b)
{
	return a.reader == b.reader && a.clip == b.clip && a.frame > b.frame;
}

bool SameSegment(const FrameRecord& a, const FrameRecord& b)
{
	return a.truth.segment == b.truth.segment;
}

// Has to be called in frame order, as the first match for each field is kept.
void FindFirstRead(const FrameRecord& r, Episode& e)
{
	if (e.enter < 0 && r.truth.inView)
		e.enter = r.frame;
	if (e.firstRead >= 0 || !r.correct)
		return;
	e.firstRead = r.frame;
	if (e.enter < 0) // read before all of it was inside: it entered then
		e.enter = r.frame;
	e.framesToRead = std::max(0, e.firstRead - e.enter);
	// A code entering at frame 10 and read at frame 13 in 12 ms took 3 frames, or 100 + 12 = 112
	// ms.
	e.msToRead = e.framesToRead * (1000.0 / kFramesPerSecond) + r.ms;
}

// One segment's records; heldMs, when given, receives the times of the held frames.
Episode EpisodeOf(const std::vector<FrameRecord>& records, Span span, std::vector<double>* heldMs)
{
	Episode e;
	e.reader = records[span.from].reader;
	e.clip = records[span.from].clip;
	e.kind = records[span.from].kind;
	e.segment = records[span.from].truth.segment;
	for (size_t i = span.from; i < span.to; ++i)
		FindFirstRead(records[i], e);
	for (size_t i = span.from; i < span.to; ++i) {
		const FrameRecord& r = records[i];
		// Counted ahead of the skip below, so wrong texts before the first read or with the code
		// out of view are included.
		e.wrongFrames += r.wrong;
		// The frame of the first read is not itself a held frame.
		if (e.firstRead < 0 || r.frame <= e.firstRead || !r.truth.inView)
			continue;
		++e.held;
		e.heldRead += r.correct;
		e.heldByBlur[BlurBand(r.truth.motionPixels)].add(r.correct);
		if (heldMs)
			heldMs->push_back(r.ms);
	}
	return e;
}

// Counts go straight into s; the raw values are kept beside it because a median needs them all at
// the end.
struct Pool
{
	Summary s;
	std::vector<double> frames, ms, frameMs, heldMs, trackedMs;
};

void AddEpisode(const Episode& e, Pool& p)
{
	// Added before the return, so a wrong text still counts in a segment whose code never came
	// into view.
	p.s.wrongFrames += e.wrongFrames;
	if (e.enter < 0)
		return;
	++p.s.codes;
	p.s.read += e.firstRead >= 0;
	// An unread code adds infinity here, which sorts last: 2, 5 and never have the median 5.
	p.frames.push_back(e.framesToRead);
	p.ms.push_back(e.msToRead);
	p.s.held += e.held;
	p.s.heldRead += e.heldRead;
	for (int b = 0; b < kBlurBands; ++b)
		p.s.heldByBlur[b].add(e.heldByBlur[b]);
}

void AddFrame(const FrameRecord& r, Pool& p)
{
	++p.s.frames;
	p.frameMs.push_back(r.ms);
	p.s.totalS += r.ms / 1000.0;
	if (r.read.tracked) {
		++p.s.tracked;
		p.trackedMs.push_back(r.ms);
	}
}

Summary Finished(Pool& p)
{
	Summary s = p.s;
	s.medianFrames = p.frames.empty() ? kNever : kxtools::Median(p.frames);
	s.medianMs = p.ms.empty() ? kNever : kxtools::Median(p.ms);
	s.medianFrameMs = kxtools::Median(p.frameMs);
	s.medianHeldMs = kxtools::Median(p.heldMs);
	s.medianTrackedMs = kxtools::Median(p.trackedMs);
	return s;
}

// Appends an unknown name, so indices follow the order in which readers first appear.
size_t IndexOf(std::vector<std::string>& names, const std::string& name)
{
	const auto it = std::find(names.begin(), names.end(), name);
	if (it != names.end())
		return static_cast<size_t>(it - names.begin());
	names.push_back(name);
	return names.size() - 1;
}

} // namespace

// A value on an edge belongs to the upper band: 1.9 gives 0, 2.0 gives 1 and 9 gives 3.
int BlurBand(double motionPixels)
{
	int band = 0;
	while (band < kBlurBands - 1 && motionPixels >= kBlurBandEdges[band])
		++band;
	return band;
}

std::vector<Episode> EpisodesOf(const std::vector<FrameRecord>& records)
{
	std::vector<Episode> out;
	for (const Span& run : Spans(records, 0, records.size(), SameRun))
		for (const Span& s : Spans(records, run.from, run.to, SameSegment)) {
			Episode e = EpisodeOf(records, s, nullptr);
			// Segments whose code was neither in view nor read are left out.
			if (e.enter >= 0)
				out.push_back(e);
		}
	return out;
}

std::vector<Summary> Summarise(const std::vector<FrameRecord>& records)
{
	std::vector<std::string> readers;
	std::map<std::pair<int, size_t>, Pool> pools; // (kind, or kKinds for all; reader)
	for (const Span& run : Spans(records, 0, records.size(), SameRun)) {
		const FrameRecord& first = records[run.from];
		const size_t reader = IndexOf(readers, first.reader);
		Pool& kind = pools[{static_cast<int>(first.kind), reader}];
		// kKinds sorts after the real kinds, which puts the "all" rows last. Both references stay
		// valid because a std::map does not move its elements on insertion.
		Pool& all = pools[{kKinds, reader}];
		for (const Span& seg : Spans(records, run.from, run.to, SameSegment)) {
			std::vector<double> held;
			const Episode e = EpisodeOf(records, seg, &held);
			for (Pool* p : {&kind, &all}) {
				AddEpisode(e, *p);
				p->heldMs.insert(p->heldMs.end(), held.begin(), held.end());
			}
		}
		for (size_t i = run.from; i < run.to; ++i) {
			AddFrame(records[i], kind);
			AddFrame(records[i], all);
		}
	}
	std::vector<Summary> out;
	for (auto& [key, pool] : pools) {
		pool.s.kind = key.first == kKinds ? "all" : KindName(static_cast<Kind>(key.first));
		pool.s.reader = readers[key.second];
		out.push_back(Finished(pool));
	}
	return out;
}

Against Compare(const std::vector<FrameRecord>& records, const std::string& reader, const std::string& reference)
{
	// Frames by clip, segment and number; the runs of both readers saw the same frames at zoom 1.
	std::map<std::tuple<std::string, int, int>, const FrameRecord*> ref;
	for (const FrameRecord& r : records)
		if (r.reader == reference)
			ref[{r.clip, r.truth.segment, r.frame}] = &r;
	Against a;
	for (const FrameRecord& r : records) {
		const auto it = ref.find({r.clip, r.truth.segment, r.frame});
		if (r.reader != reader || it == ref.end() || !r.truth.inView)
			continue;
		a.framesLost += it->second->correct && !r.correct;
		a.framesGained += r.correct && !it->second->correct;
	}
	std::map<std::pair<std::string, int>, double> firstRef;
	for (const Episode& e : EpisodesOf(records))
		if (e.reader == reference)
			firstRef[{e.clip, e.segment}] = e.framesToRead;
	for (const Episode& e : EpisodesOf(records)) {
		const auto it = firstRef.find({e.clip, e.segment});
		if (e.reader != reader || it == firstRef.end())
			continue;
		++a.codes;
		// An unread code has infinity here, so it is later than any reference that read it, but
		// not later than one that did not.
		a.codesLater += e.framesToRead > it->second;
	}
	return a;
}

} // namespace kxsim
