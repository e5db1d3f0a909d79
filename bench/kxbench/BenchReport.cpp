// SPDX-License-Identifier: Apache-2.0
#include "bench/kxbench/BenchReport.h"

#include "tools/common/Stats.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <utility>

namespace kxbench {

namespace {

using Cells = std::vector<std::string>;

// Formats with a fixed number of decimals, so that the figures of a column line up.
std::string Fixed(double v, int decimals = 2)
{
	char buf[32];
	std::snprintf(buf, sizeof(buf), "%.*f", decimals, v);
	return buf;
}

// The engine's figure divided by the peer's: 45 correct against 50 gives 0.90. For times, a value
// below 1 means the engine was faster. A peer figure of 0 gives "-" in place of a division by
// zero.
std::string Ratio(double engine, double peer)
{
	return peer > 0 ? Fixed(engine / peer) : "-";
}

// Returns the first summary of this set and reader, or null. The pointer refers into the vector,
// so it holds only while the vector is unchanged.
const Summary* Find(const std::vector<Summary>& all, const std::string& set, const std::string& reader)
{
	for (const Summary& s : all)
		if (s.set == set && s.reader == reader)
			return &s;
	return nullptr;
}

// A table in the text form: the first two columns left-aligned, the rest right-aligned and as
// wide as their heading.
class Table
{
public:
	// The widths must be complete before row() is called for the heading, since the text form pads
	// by them. "codes read" has 10 characters and gets 11 columns; shorter headings get at least
	// 10.
	Table(std::ostream& out, const Cells& head, bool markdown) : out_(out), markdown_(markdown)
	{
		for (size_t i = 0; i < head.size(); ++i)
			widths_.push_back(i == 0 ? 18 : i == 1 ? 8 : std::max<int>(10, static_cast<int>(head[i].size()) + 1));
		row(head);
		if (!markdown_)
			return;
		// Markdown needs this separator line straight after the heading; "---:" aligns a column to
		// the right.
		out_ << "|";
		for (size_t i = 0; i < head.size(); ++i)
			out_ << (i < 2 ? " --- |" : " ---: |");
		out_ << "\n";
	}

	void row(const Cells& cells)
	{
		if (markdown_) {
			out_ << "|";
			for (const std::string& c : cells)
				out_ << " " << c << " |";
		} else {
			char buf[96];
			// Stops at the shorter of the two lists, so cells beyond the heading's columns are not
			// printed in the text form.
			for (size_t i = 0; i < cells.size() && i < widths_.size(); ++i) {
				std::snprintf(buf, sizeof(buf),
				              i == 0   ? "  %-*s"
				              : i == 1 ? "%-*s"
				                       : "%*s",
				              widths_[i], cells[i].c_str());
				out_ << buf;
			}
		}
		out_ << "\n";
	}

private:
	std::ostream& out_;
	bool markdown_;
	std::vector<int> widths_;
};

void WriteTextSets(std::ostream& out, const std::vector<Summary>& all, const std::string& frame, bool markdown)
{
	out << (markdown ? "Pictures read" : "pictures read") << (frame.empty() ? " as they are" : " framed at " + frame)
		<< ", single-threaded; times per picture.\n\n";
	Table table(out, {"set", "reader", "pictures", "codes", "correct", "wrong", "missed", "median ms", "p95 ms"},
	            markdown);
	for (const Summary& s : all)
		table.row({s.set, s.reader, std::to_string(s.pictures), std::to_string(s.withCode), std::to_string(s.correct),
		           std::to_string(s.wrong), std::to_string(s.missed), Fixed(s.medianMs), Fixed(s.p95Ms)});

	// The ratios are gathered first, so that no heading is printed when the engine did not run or
	// had no peer.
	std::vector<Cells> ratios;
	for (const Summary& s : all) {
		// Compared within one set only; a set without an engine summary adds no rows.
		const Summary* engine = Find(all, s.set, "engine");
		if (engine && s.reader != "engine")
			ratios.push_back({s.set, s.reader, Ratio(engine->correct, s.correct), Ratio(engine->medianMs, s.medianMs),
			                  Ratio(engine->p95Ms, s.p95Ms)});
	}
	if (ratios.empty())
		return;
	out << "\n" << (markdown ? "Engine / peer" : "engine / peer") << ": correct pictures and times\n\n";
	Table ratioTable(out, {"set", "peer", "correct", "median", "p95"}, markdown);
	for (const Cells& row : ratios)
		ratioTable.row(row);
}

void WriteLocatedSets(std::ostream& out, const std::vector<Summary>& all, const std::string& frame, bool markdown)
{
	out << (markdown ? "Located sets" : "located sets") << ", pictures read"
		<< (frame.empty() ? " as they are" : " framed at " + frame)
		<< ", single-threaded: a code is read when a result's centre lies inside its corners, a false text is a result "
		   "in no code; times per picture.\n\n";
	Table table(
		out,
		{"set", "reader", "pictures", "codes", "codes read", "pictures read", "false texts", "median ms", "p95 ms"},
		markdown);
	for (const Summary& s : all)
		table.row({s.set, s.reader, std::to_string(s.pictures), std::to_string(s.codes), std::to_string(s.codesRead),
		           std::to_string(s.picturesRead), std::to_string(s.falseTexts), Fixed(s.medianMs), Fixed(s.p95Ms)});
}

} // namespace

void WriteSummary(std::ostream& out, const std::vector<Summary>& all, const std::string& frame, bool markdown)
{
	// The two kinds have different columns, so they go into separate tables; each keeps the order
	// of the summaries.
	std::vector<Summary> text, located;
	for (const Summary& s : all)
		(s.located ? located : text).push_back(s);
	if (!text.empty())
		WriteTextSets(out, text, frame, markdown);
	// The blank line separates the two parts, so it is written only when both exist.
	if (!text.empty() && !located.empty())
		out << "\n";
	if (!located.empty())
		WriteLocatedSets(out, located, frame, markdown);
}

std::string AbortNote(const std::vector<Sample>& samples, const std::string& reader)
{
	std::string list;
	int count = 0;
	for (const Sample& s : samples)
		if (s.reader == reader && s.aborted) {
			// count++ is zero for the first entry only, which leaves out its comma: two aborts
			// give "a/1.png, b/2.png".
			list += (count++ ? ", " : "") + s.set + "/" + s.file;
		}
	if (!count)
		return {};
	return reader + ": " + std::to_string(count)
	       + (count == 1 ? " read ended in an abort and counts" : " reads ended in an abort and count")
	       + " as reading nothing: " + list;
}

bool WriteCsv(const std::string& path, const std::vector<Sample>& samples)
{
	std::ofstream out(path, std::ios::binary);
	if (!out)
		return false;
	out << "set,file,reader,has_code,outcome,ms,codes,codes_read,false_texts,aborted,regions\n";
	for (const Sample& s : samples) {
		out << kxtools::CsvField(s.set) << "," << kxtools::CsvField(s.file) << "," << s.reader << ","
			<< (s.hasCode ? 1 : 0) << "," << OutcomeName(s.outcome) << "," << Fixed(s.ms, 3) << ",";
		// Both branches fill three columns: the two commas of the else branch leave three empty
		// fields, so aborted and regions stay in place for text sets.
		if (s.located)
			out << s.codes << "," << s.codesRead << "," << s.falseTexts;
		else
			out << ",,";
		out << "," << (s.aborted ? 1 : 0) << ",";
		// A negative count marks a read without a number of regions; its field stays empty, which
		// keeps it apart from 0.
		if (s.regions >= 0)
			out << s.regions;
		out << "\n";
	}
	return static_cast<bool>(out);
}

// Joins photos and samples by set and file name. The photos give the rows and the codes' corners,
// the samples give one column per reader.
bool WriteCodesCsv(const std::string& path, const std::vector<Photo>& photos, const std::vector<Sample>& samples)
{
	std::ofstream out(path, std::ios::binary);
	if (!out)
		return false;
	std::vector<std::string> readers;
	// Holds pointers into samples, which stays unchanged during the call. If a reader has two
	// samples for one picture, the later one wins.
	std::map<std::pair<std::string, std::string>, std::map<std::string, const Sample*>> bySetAndFile;
	for (const Sample& s : samples) {
		// Keeps the readers in order of first appearance, so the heading and every row use the
		// same column order.
		if (std::find(readers.begin(), readers.end(), s.reader) == readers.end())
			readers.push_back(s.reader);
		bySetAndFile[{s.set, s.file}][s.reader] = &s;
	}
	out << "set,file,code,x,y";
	for (const std::string& r : readers)
		out << "," << r;
	out << "\n";
	for (const Photo& p : photos) {
		// A picture without samples gets an empty map here, and its codes are still written, with
		// 0 for every reader.
		const auto& read = bySetAndFile[{p.set, p.file}];
		// Testing p.located in the condition skips text-set pictures without a row.
		for (size_t i = 0; p.located && i < p.codes.size(); ++i) {
			const cv::Point2f c = kxtools::QuadCentre(p.codes[i]);
			out << kxtools::CsvField(p.set) << "," << kxtools::CsvField(p.file) << "," << i + 1 << "," << Fixed(c.x, 1)
				<< "," << Fixed(c.y, 1);
			for (const std::string& r : readers) {
				const auto it = read.find(r);
				// A missing sample, or a codeRead list shorter than the picture's codes, counts as
				// not read. The size test must come before the index.
				out << "," << (it != read.end() && i < it->second->codeRead.size() && it->second->codeRead[i] ? 1 : 0);
			}
			out << "\n";
		}
	}
	return static_cast<bool>(out);
}

} // namespace kxbench
