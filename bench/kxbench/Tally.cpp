// SPDX-License-Identifier: Apache-2.0
#include "bench/kxbench/Tally.h"

#include "tools/common/Stats.h"

#include <algorithm>
#include <cmath>

namespace kxbench {

// Judges text readings and condenses samples into summary rows. The public Summarise collects the
// sets and readers in order of appearance, then calls the inner one for each pair, which goes
// through all samples again and picks its own.
const char* OutcomeName(Outcome o)
{
	switch (o) {
	case Outcome::Correct: return "correct";
	case Outcome::Wrong: return "wrong";
	case Outcome::Missed: return "missed";
	case Outcome::Clean: return "none";
	}
	return "?";
}

Outcome Judge(bool hasCode, const std::string& expected, const std::vector<std::string>& texts)
{
	if (texts.empty())
		return hasCode ? Outcome::Missed : Outcome::Clean;
	// hasCode is tested first because expected is empty for a picture without a code, and an empty
	// text read there would match it. Further texts do no harm: "B" and "A" with "A" expected is
	// Correct.
	if (hasCode && std::find(texts.begin(), texts.end(), expected) != texts.end())
		return Outcome::Correct;
	return Outcome::Wrong;
}

namespace {

// The set "all" lets every set through, but text and located samples are still kept apart. Clean
// has no counter: it is what remains of pictures after correct, wrong and missed.
Summary Summarise(const std::vector<Sample>& samples, const std::string& set, const std::string& reader, bool located)
{
	Summary s{set, reader};
	s.located = located;
	std::vector<double> ms;
	for (const Sample& x : samples) {
		if ((set != "all" && x.set != set) || x.reader != reader || x.located != located)
			continue;
		++s.pictures;
		s.withCode += x.hasCode;
		s.correct += x.outcome == Outcome::Correct;
		s.wrong += x.outcome == Outcome::Wrong;
		s.missed += x.outcome == Outcome::Missed;
		s.codes += x.codes;
		s.codesRead += x.codesRead;
		// Counts pictures, not codes: one with 3 of 4 codes read adds 3 to codesRead but 1 here.
		s.picturesRead += x.codesRead > 0;
		s.falseTexts += x.falseTexts;
		ms.push_back(x.ms);
	}
	s.medianMs = kxtools::Median(ms);
	s.p95Ms = kxtools::Percentile(ms, 95);
	return s;
}

template <class T>
void AddOnce(std::vector<T>& list, const T& value)
{
	if (std::find(list.begin(), list.end(), value) == list.end())
		list.push_back(value);
}

} // namespace

std::vector<Summary> Summarise(const std::vector<Sample>& samples)
{
	std::vector<std::string> readers;
	std::vector<std::string> sets[2]; // text, located
	for (const Sample& x : samples) {
		// The bool serves as index: 0 for text sets, 1 for located ones.
		AddOnce(sets[x.located], x.set);
		AddOnce(readers, x.reader);
	}
	std::vector<Summary> out;
	for (bool located : {false, true}) {
		std::vector<std::string>& kind = sets[located];
		if (kind.size() > 1)
			kind.push_back("all");
		for (const std::string& set : kind)
			for (const std::string& reader : readers)
				out.push_back(Summarise(samples, set, reader, located));
	}
	return out;
}

} // namespace kxbench
