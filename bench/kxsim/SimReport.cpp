// SPDX-License-Identifier: Apache-2.0
#include "bench/kxsim/SimReport.h"

#include "tools/common/Stats.h"

#include "bench/kxsim/Renderer.h"
#include "bench/kxsim/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace kxsim {

namespace {

// Formats the results of a run as text or Markdown tables and as a CSV file. Each table function
// turns summaries, episodes or scenes into rows of strings and leaves alignment and Markdown
// syntax to WriteTable(). Numbers pass through Fixed(), which shows a value that is not finite as
// "-", so a reader that never read a code needs no special case. WriteTargets() also compares
// readers with each other and judges each goal, skipping those whose readers did not run.
std::string Fixed(double v, int decimals = 1)
{
	if (!std::isfinite(v))
		return "-";
	char buf[32];
	std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
	return buf;
}

// 3 of 4 gives "3/4 (75.0 %)"; an empty whole gives "-" instead of a division by zero.
std::string Share(int part, int whole)
{
	return whole > 0 ? std::to_string(part) + "/" + std::to_string(whole) + " (" + Fixed(100.0 * part / whole) + " %)"
	                 : "-";
}

// Null when the reader did not take part or the kind has no summary; callers test for it and leave
// the row out.
const Summary* Find(const std::vector<Summary>& all, const std::string& kind, const std::string& reader)
{
	for (const Summary& s : all)
		if (s.kind == kind && s.reader == reader)
			return &s;
	return nullptr;
}

// The first bytes of a text, on one line.
std::string TextStart(const std::string& text)
{
	// The cut is made before escaping, so the result can be longer than 18 characters. A vCard
	// text becomes BEGIN:VCARD\nVERSIO... with the line break spelled out. The bar is escaped
	// because WriteTable() puts cells into Markdown unchanged.
	std::string out;
	for (char c : text.substr(0, 18))
		out += c == '\n' ? std::string("\\n") : c == '|' ? std::string("\\|") : std::string(1, c);
	return out + (text.size() > 18 ? "..." : "");
}

// Whether the zoom loop ran: zxing-cpp recommends no zoom, so it has no loop to run.
std::string ZoomColumn(const std::string& reader)
{
	// The length test keeps size() - 5 from wrapping around on short names.
	if (reader.size() > 5 && reader.compare(reader.size() - 5, 5, "+zoom") == 0)
		return "loop";
	return reader.rfind("zxing", 0) == 0 ? "none given" : "off";
}

// "a against b" with the goal a <= factor * b (a < b when strict).
std::vector<std::string> TargetRow(const std::string& what, double a, double b, double factor, bool strict,
                                   const std::string& unit, int decimals = 1)
{
	// If either side is not finite the goal counts as not met. The test uses the unrounded values:
	// 3.1 ms against 12 ms with factor 0.3 passes, since the limit is 3.6, and the row shows a
	// ratio of 0.26. A strict goal ignores the factor and shows no ratio.
	const bool known = std::isfinite(a) && std::isfinite(b);
	const bool met = known && (strict ? a < b : a <= factor * b);
	const std::string goal = strict ? "fewer" : factor == 1.0 ? "at most" : "<= " + Fixed(factor, 2) + " x";
	std::string measured = Fixed(a, decimals) + unit + " against " + Fixed(b, decimals) + unit;
	if (known && b > 0 && !strict)
		measured += " (" + Fixed(a / b, 2) + " x)";
	return {what, measured, goal, met ? "yes" : "no"};
}

std::vector<std::string> ShareRow(const std::string& what, const Held& h, double goal)
{
	// No frames at all means not met. With a goal of 0.7 and 50 frames, 35 have to be read.
	const bool met = h.frames && h.read >= goal * h.frames;
	return {what, Share(h.read, h.frames), ">= " + Fixed(goal * 100, 0) + " %", met ? "yes" : "no"};
}

std::vector<std::string> NoneRow(const std::string& what, int count, int of)
{
	// A count of 0 meets the goal, even when there was nothing to count.
	return {what, std::to_string(count) + " of " + std::to_string(of), "none", count ? "no" : "yes"};
}

void StreamTargets(const std::vector<Summary>& all, const std::vector<FrameRecord>& records,
                   std::vector<std::vector<std::string>>& rows)
{
	const Summary* stream = Find(all, "all", "engine-stream");
	const Summary* one = Find(all, "all", "engine-one");
	const Summary* zxing = Find(all, "all", "zxing");
	if (!stream)
		return;
	// The median of tracked frames says nothing when none were tracked, so kNever takes its place
	// and the goal fails.
	if (zxing)
		rows.push_back(TargetRow("median ms of engine-stream's tracked frames, zxing's per frame",
		                         stream->tracked ? stream->medianTrackedMs : kNever, zxing->medianFrameMs, 0.3, false,
		                         " ms", 2));
	if (one) {
		rows.push_back(
			TargetRow("whole run, engine-stream and engine-one", stream->totalS, one->totalS, 0.5, false, " s"));
		// Compares the two readers record by record, which needs the frame records and not just
		// the summaries. The totals shown beside the losses are engine-one's frames and the codes
		// compared.
		const Against a = Compare(records, "engine-stream", "engine-one");
		rows.push_back(
			NoneRow("engine-stream: frames in view engine-one reads and it does not", a.framesLost, one->frames));
		rows.push_back(NoneRow("engine-stream: codes first read later than by engine-one", a.codesLater, a.codes));
	}
	// A copy, so that adding the second band leaves the summary as it was. The bands are those
	// WriteBlurShares() labels: 0 is under 2 px, 1 is 2-4 px and 2 is 4-8 px. Blur of 8 px or more
	// has no goal.
	Held under4 = stream->heldByBlur[0];
	under4.add(stream->heldByBlur[1]);
	rows.push_back(ShareRow("engine-stream: in view after the first read, under 4 px of blur, read", under4, 0.95));
	rows.push_back(
		ShareRow("engine-stream: in view after the first read, 4-8 px of blur, read", stream->heldByBlur[2], 0.7));
	rows.push_back({"engine-stream: wrong reads", std::to_string(stream->wrongFrames), "none",
	                stream->wrongFrames ? "no" : "yes"});
	// These strings must match the kind names in the summaries exactly; a mismatch drops the row
	// without a message.
	for (const char* kind : {"approach", "low light"}) {
		const Summary* s = Find(all, kind, "engine-stream");
		const Summary* e = Find(all, kind, "engine-one");
		if (s && e)
			rows.push_back(
				TargetRow(std::string(kind) + ": median frames to the first read, engine-stream and engine-one",
			              s->medianFrames, e->medianFrames, std::string(kind) == "approach" ? 0.6 : 0.75, false, ""));
	}
}

} // namespace

// The first `left` columns are aligned left, the rest right. The head decides the number of
// columns: a shorter row is filled up with blanks, and cells beyond the head are ignored. Widths
// count bytes, so text outside ASCII would shift the columns.
void WriteTable(std::ostream& out, const std::vector<std::string>& head,
                const std::vector<std::vector<std::string>>& rows, bool markdown, size_t left)
{
	std::vector<size_t> width(head.size());
	for (size_t c = 0; c < head.size(); ++c) {
		width[c] = head[c].size();
		for (const auto& row : rows)
			width[c] = std::max(width[c], c < row.size() ? row[c].size() : 0);
	}
	const auto line = [&](const std::vector<std::string>& cells) {
		for (size_t c = 0; c < head.size(); ++c) {
			const std::string cell = c < cells.size() ? cells[c] : "";
			// The width is the largest of the column, so the subtraction cannot go below zero.
			const std::string pad(markdown ? 0 : width[c] - cell.size(), ' ');
			out << (markdown ? "| " : c ? "  " : "") << (c < left ? cell + pad : pad + cell) << (markdown ? " " : "");
		}
		out << (markdown ? "|\n" : "\n");
	};
	line(head);
	if (markdown) {
		for (size_t c = 0; c < head.size(); ++c)
			out << (c < left ? "| --- " : "| ---: ");
		out << "|\n";
	}
	for (const auto& row : rows)
		line(row);
}

void WriteSummary(std::ostream& out, const std::vector<Summary>& all, bool markdown)
{
	const std::vector<std::string> head{
		"kind",  "reader",   "zoom",    "codes read", "first read, frames", "first read, ms", "in view after it, read",
		"wrong", "ms/frame", "ms held", "tracked",    "ms tracked",         "total s"};
	std::vector<std::vector<std::string>> rows;
	// One row per summary, in the order given. The median of tracked frames is replaced by "-"
	// when there were none.
	for (const Summary& s : all)
		rows.push_back({s.kind, s.reader, ZoomColumn(s.reader), std::to_string(s.read) + "/" + std::to_string(s.codes),
		                Fixed(s.medianFrames), Fixed(s.medianMs), Share(s.heldRead, s.held),
		                std::to_string(s.wrongFrames), Fixed(s.medianFrameMs, 2), Fixed(s.medianHeldMs, 2),
		                std::to_string(s.tracked), s.tracked ? Fixed(s.medianTrackedMs, 2) : "-", Fixed(s.totalS, 1)});
	WriteTable(out, head, rows, markdown, 3);
}

// Turns the list of episodes into a grid, with codes as rows and readers as columns, both in order
// of first appearance. A blank cell means that there was no episode for the pair, while "-" stands
// for a count that is not finite.
void WriteFirstReads(std::ostream& out, const std::vector<Episode>& episodes, bool markdown)
{
	std::vector<std::string> head{"code"}, codes;
	std::vector<std::vector<std::string>> rows;
	for (const Episode& e : episodes) {
		// The first code of a clip carries the clip's name alone, the second a suffix: cut-1, then
		// cut-1/2.
		const std::string code = e.clip + (e.segment ? "/" + std::to_string(e.segment + 1) : "");
		size_t column = std::find(head.begin(), head.end(), e.reader) - head.begin();
		if (column == head.size())
			head.push_back(e.reader);
		size_t row = std::find(codes.begin(), codes.end(), code) - codes.begin();
		if (row == codes.size()) {
			// codes and rows grow together, so one index serves both.
			codes.push_back(code);
			rows.push_back({code});
		}
		// The head may have gained readers since this row was made. Rows not touched again stay
		// shorter, which WriteTable() allows for.
		rows[row].resize(head.size());
		rows[row][column] = Fixed(e.framesToRead, 0);
	}
	out << (markdown ? "\n" : "\nframes from entering the view to the first read\n\n");
	WriteTable(out, head, rows, markdown, 1);
}

void WriteBlurShares(std::ostream& out, const std::vector<Summary>& all, bool markdown)
{
	std::vector<std::string> head{"kind", "reader", "first read, frames", "first read, ms"};
	// The labels have to follow the order of heldByBlur, whose shares are added below without
	// names.
	for (const char* band : {"under 2 px", "2-4 px", "4-8 px", "8 px or more"})
		head.push_back(std::string("after it, ") + band);
	std::vector<std::vector<std::string>> rows;
	for (const Summary& s : all) {
		rows.push_back({s.kind, s.reader, Fixed(s.medianFrames), Fixed(s.medianMs)});
		for (const Held& h : s.heldByBlur)
			rows.back().push_back(Share(h.read, h.frames));
	}
	out << (markdown ? "\n" : "\nframes in view after the first read, read, by the motion blur of the frame\n\n");
	WriteTable(out, head, rows, markdown, 2);
}

void WriteTargets(std::ostream& out, const std::vector<Summary>& all, const std::vector<FrameRecord>& records,
                  bool markdown)
{
	std::vector<std::vector<std::string>> rows;
	StreamTargets(all, records, rows);
	// Each reader is compared with its own "+zoom" twin, and only if both ran. The goal is strict,
	// so equal medians count as not met.
	for (const char* reader : {"engine", "engine-one", "engine-ext", "engine-stream"}) {
		const Summary* plain = Find(all, "approach", reader);
		const Summary* zoom = Find(all, "approach", std::string(reader) + "+zoom");
		if (plain && zoom)
			rows.push_back(TargetRow(std::string("approach: median frames to the first read, ") + reader
			                             + " with the zoom loop and without",
			                         zoom->medianFrames, plain->medianFrames, 1.0, true, ""));
	}
	// Without rows even the heading is left out.
	if (rows.empty())
		return;
	out << (markdown ? "\n" : "\ntargets\n\n");
	WriteTable(out, {"target", "measured", "goal", "met"}, rows, markdown, 1);
}

void WriteScenes(std::ostream& out, bool markdown)
{
	const std::vector<std::string> head{"clip",     "kind",    "seed",      "frames",      "text",
	                                    "bytes",    "modules", "side cm",   "path",        "view deg",
	                                    "sway deg", "gain",    "full well", "exposure ms", "gamma",
	                                    "code px",  "in view", "blur px",   "speed px/s"};
	std::vector<std::vector<std::string>> rows;
	for (const Clip& clip : SceneTable())
		for (size_t i = 0; i < clip.segments.size(); ++i) {
			const Segment& s = clip.segments[i];
			// The last frame is included: the second half of cut-1 covers frames 30 to 59.
			const int first = clip.firstFrames[i], last = first + s.frames - 1;
			int inView = 0;
			double smallest = kNever, largest = 0;
			std::vector<double> blur;
			for (int f = first; f <= last; ++f) {
				// Only the geometry is computed; no frame is drawn, which keeps the listing quick.
				const FrameTruth t = TruthOf(clip, f, 1.0);
				inView += t.inView;
				// Frames with a corner outside the picture count neither for the size range nor
				// for the blur. If none is in view, smallest stays kNever and largest 0.
				smallest = t.inView ? std::min(smallest, t.sidePixels) : smallest;
				largest = t.inView ? std::max(largest, t.sidePixels) : largest;
				if (t.inView)
					blur.push_back(t.motionPixels);
			}
			const char* motion = s.motion == Motion::Approach ? "approach" : s.motion == Motion::Pan ? "pan" : "held";
			// The cells must follow the order of the head above. The speed is the median blur
			// divided by the exposure: 2 px in 16.7 ms is about 120 px/s.
			rows.push_back(
				{clip.name, KindName(clip.kind), std::to_string(s.seed), std::to_string(s.frames), TextStart(s.text),
			     std::to_string(s.text.size()), std::to_string(ModulesOf(s.text)), Fixed(s.sideCm),
			     std::string(motion) + " " + Fixed(s.fromM, 2) + (s.toM != s.fromM ? "-" + Fixed(s.toM, 2) : "") + " m",
			     Fixed(s.viewDeg, 0), Fixed(s.swayDeg),
			     Fixed(s.gain, 2) + (s.dimGain > 0 ? ", " + Fixed(s.dimGain, 2) : ""), Fixed(s.fullWell, 0),
			     Fixed(s.exposureMs), Fixed(s.gamma), Fixed(smallest, 0) + "-" + Fixed(largest, 0),
			     std::to_string(inView), Fixed(kxtools::Median(blur)),
			     Fixed(kxtools::Median(blur) / s.exposureMs * 1000, 0)});
		}
	WriteTable(out, head, rows, markdown, 5);
}

bool WriteCsv(const std::string& path, const std::vector<FrameRecord>& records)
{
	// Binary mode keeps line ends as a single newline on every platform.
	std::ofstream out(path, std::ios::binary);
	if (!out)
		return false;
	// The names must stay in step with the values written below. Flags appear as 0 or 1, and a
	// number that is not finite as "-", which a program reading the file has to expect.
	out << "reader,clip,kind,segment,frame,in_view,side_px,zoom,gain,motion_px,found,zoom_ratio,tracked,correct,wrong,ms\n";
	for (const FrameRecord& r : records)
		out << r.reader << "," << kxtools::CsvField(r.clip) << "," << kxtools::CsvField(KindName(r.kind)) << ","
			<< r.truth.segment << "," << r.frame << "," << r.truth.inView << "," << Fixed(r.truth.sidePixels) << ","
			<< Fixed(r.zoom, 3) << "," << Fixed(r.truth.gain, 3) << "," << Fixed(r.truth.motionPixels) << ","
			<< r.read.found << "," << Fixed(r.read.zoomRatio, 2) << "," << r.read.tracked << "," << r.correct << ","
			<< r.wrong << "," << Fixed(r.ms, 3) << "\n";
	// False also when a write has failed by this point, not only when the file could not be
	// opened.
	return static_cast<bool>(out);
}

} // namespace kxsim
