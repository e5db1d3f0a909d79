// SPDX-License-Identifier: Apache-2.0
#pragma once

// Per-picture outcomes and their summary per set and reader.

#include <string>
#include <vector>

namespace kxbench {

enum class Outcome
{
	Correct, // the expected text was among those read (located sets: at least one code read)
	Wrong,   // texts were read, none the expected one (or any text where no code is)
	Missed,  // nothing read where a code is
	Clean    // nothing read where no code is
};

const char* OutcomeName(Outcome o);
Outcome Judge(bool hasCode, const std::string& expected, const std::vector<std::string>& texts);

struct Sample
{
	std::string set, file, reader;
	bool hasCode = false;
	Outcome outcome = Outcome::Missed;
	double ms = 0;
	// Located sets: the picture's codes, those read, and results that lie in no code.
	bool located = false;
	int codes = 0, codesRead = 0, falseTexts = 0;
	std::vector<bool> codeRead{}; // one per code, in the corner file's order
	bool aborted = false;         // the read ended in an abort and counts as reading nothing
	int regions = -1;             // the regions the engine boxed; -1 for the peers
};

struct Summary
{
	std::string set, reader;
	int pictures = 0, withCode = 0, correct = 0, wrong = 0, missed = 0;
	double medianMs = 0, p95Ms = 0;
	// Located sets: codes, codes read, pictures with at least one code read, results in no code.
	bool located = false;
	int codes = 0, codesRead = 0, picturesRead = 0, falseTexts = 0;
};

// One summary per set and reader, in the order they first appear, text sets before located
// ones; after each kind "all" over its sets when it has more than one.
std::vector<Summary> Summarise(const std::vector<Sample>& samples);

} // namespace kxbench
