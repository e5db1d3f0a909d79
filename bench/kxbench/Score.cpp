// SPDX-License-Identifier: Apache-2.0
#include "bench/kxbench/Score.h"

#include <algorithm>

namespace kxbench {

// Scores one reader's results on one picture and packs them into a Sample. In a text set Judge
// compares the texts; in a located set LocateResults checks only whether a result's centre falls
// inside a code, and what the text says is not looked at. The counts from that are then reduced to
// a single outcome.
CodeHits LocateResults(const std::vector<kxtools::Quad>& codes, const std::vector<kxtools::CodeResult>& results)
{
	CodeHits hits;
	hits.read.assign(codes.size(), false);
	for (const kxtools::CodeResult& r : results) {
		bool inSome = false;
		for (size_t i = 0; r.hasCorners && i < codes.size(); ++i)
			if (kxtools::QuadContains(codes[i], r.centre()))
				hits.read[i] = inSome = true;
		hits.falseTexts += !inSome;
	}
	return hits;
}

namespace {

// The order of the tests decides: with 1 of 3 codes read and 2 false texts the picture is Correct,
// and the false texts show only in their own count.
Outcome LocatedOutcome(const Sample& s)
{
	if (s.codesRead > 0)
		return Outcome::Correct;
	if (s.falseTexts > 0)
		return Outcome::Wrong;
	return s.codes > 0 ? Outcome::Missed : Outcome::Clean;
}

} // namespace

Sample ScoreReading(const Photo& photo, const std::string& reader, const std::vector<kxtools::CodeResult>& results,
                    bool aborted, double ms)
{
	// Members not set below keep their defaults, so a text sample adds 0 to the counts of codes.
	Sample s{photo.set, photo.file, reader, photo.hasCode};
	s.ms = ms;
	s.aborted = aborted;
	if (!photo.located) {
		std::vector<std::string> texts;
		for (const kxtools::CodeResult& r : results)
			texts.push_back(r.text);
		s.outcome = Judge(photo.hasCode, photo.expected, texts);
		return s;
	}
	const CodeHits hits = LocateResults(photo.codes, results);
	s.located = true;
	s.codes = static_cast<int>(photo.codes.size());
	s.codesRead = static_cast<int>(std::count(hits.read.begin(), hits.read.end(), true));
	s.falseTexts = hits.falseTexts;
	s.codeRead = hits.read;
	// Comes last because it reads the counts filled in above.
	s.outcome = LocatedOutcome(s);
	return s;
}

} // namespace kxbench
