// SPDX-License-Identifier: Apache-2.0
#include "tools/kxbench/BenchReport.h"

#include <cstdio>
#include <fstream>

namespace kxbench {

namespace {

// Formats benchmark results as tables for people and as CSV for programs. WriteSummary prints one
// row per summary through Row and Rule, then pairs each peer with the "engine" row of the same
// set, found by Find, and prints their ratios. WriteCsv works on the single samples instead and
// shares just the number formatting.
std::string Fixed(double v, int decimals = 2)
{
	char buf[32];
	std::snprintf(buf, sizeof(buf), "%.*f", decimals, v);
	return buf;
}

// A peer value of 0 gives "-" and avoids a division by zero. 45 correct against 50 gives 0.90; for
// times, a value below 1 means the engine was faster.
std::string Ratio(double engine, double peer)
{
	return peer > 0 ? Fixed(engine / peer) : "-";
}

// Quotes a field only when needed and doubles the quotes inside it: a,"b" becomes "a,""b""".
std::string Csv(const std::string& field)
{
	if (field.find_first_of(",\"\n\r") == std::string::npos)
		return field;
	std::string out = "\"";
	for (char c : field)
		out += c == '"' ? std::string("\"\"") : std::string(1, c);
	return out + "\"";
}

// The pointer refers into all, so it is good only while that vector is unchanged. Null means the
// reader has no row for the set.
const Summary* Find(const std::vector<Summary>& all, const std::string& set, const std::string& reader)
{
	for (const Summary& s : all)
		if (s.set == set && s.reader == reader)
			return &s;
	return nullptr;
}

void Row(std::ostream& out, const std::vector<std::string>& cells, bool markdown)
{
	if (markdown) {
		out << "|";
		for (const std::string& c : cells)
			out << " " << c << " |";
	} else {
		char buf[64];
		for (size_t i = 0; i < cells.size(); ++i) {
			// The first two columns hold names and align left, the rest hold numbers and align
			// right. The widths are minimums, so a long name shifts its row.
			std::snprintf(buf, sizeof(buf), i == 0 ? "  %-18s" : i == 1 ? "%-8s" : "%10s", cells[i].c_str());
			out << buf;
		}
	}
	out << "\n";
}

void Rule(std::ostream& out, size_t columns, bool markdown)
{
	if (!markdown)
		return;
	out << "|";
	// Gives Markdown the same alignment as the plain text: two columns left, the others right.
	for (size_t i = 0; i < columns; ++i)
		out << (i < 2 ? " --- |" : " ---: |");
	out << "\n";
}

} // namespace

void WriteSummary(std::ostream& out, const std::vector<Summary>& all, const std::string& frame, bool markdown)
{
	out << (markdown ? "Pictures read" : "pictures read") << (frame.empty() ? " as they are" : " framed at " + frame)
	    << ", single-threaded; times per picture.\n\n";
	const std::vector<std::string> head{"set", "reader", "pictures", "codes", "correct", "wrong", "missed", "median ms", "p95 ms"};
	Row(out, head, markdown);
	Rule(out, head.size(), markdown);
	for (const Summary& s : all)
		Row(out,
		    {s.set, s.reader, std::to_string(s.pictures), std::to_string(s.withCode), std::to_string(s.correct),
		     std::to_string(s.wrong), std::to_string(s.missed), Fixed(s.medianMs), Fixed(s.p95Ms)},
		    markdown);

	// The ratio heading waits for the first row that needs it, so a run without the engine, or
	// with nothing to compare it to, prints no empty table.
	bool header = false;
	for (const Summary& s : all) {
		const Summary* engine = Find(all, s.set, "engine");
		// Any other name counts as a peer, and that includes "engine-ext".
		if (!engine || s.reader == "engine")
			continue;
		if (!header) {
			out << "\n" << (markdown ? "Engine / peer" : "engine / peer") << ": correct pictures and times\n\n";
			const std::vector<std::string> ratioHead{"set", "peer", "correct", "median", "p95"};
			Row(out, ratioHead, markdown);
			Rule(out, ratioHead.size(), markdown);
			header = true;
		}
		Row(out,
		    {s.set, s.reader, Ratio(engine->correct, s.correct), Ratio(engine->medianMs, s.medianMs),
		     Ratio(engine->p95Ms, s.p95Ms)},
		    markdown);
	}
}

bool WriteCsv(const std::string& path, const std::vector<Sample>& samples)
{
	std::ofstream out(path, std::ios::binary);
	if (!out)
		return false;
	out << "set,file,reader,has_code,outcome,ms\n";
	for (const Sample& s : samples)
		out << Csv(s.set) << "," << Csv(s.file) << "," << s.reader << "," << (s.hasCode ? 1 : 0) << ","
		    << OutcomeName(s.outcome) << "," << Fixed(s.ms, 3) << "\n";
	// The stream remembers an earlier failed write, so this one test covers the header and all
	// rows.
	return static_cast<bool>(out);
}

} // namespace kxbench
