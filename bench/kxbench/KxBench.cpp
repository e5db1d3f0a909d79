// SPDX-License-Identifier: Apache-2.0
// kxbench: the engine beside zxing-cpp, OpenCV and ZBar on the same pictures in one run.
#include "bench/kxbench/BenchOptions.h"
#include "bench/kxbench/BenchReport.h"
#include "bench/kxbench/PhotoSet.h"
#include "bench/kxbench/Readers.h"
#include "bench/kxbench/Score.h"
#include "bench/kxbench/Tally.h"
#include "client/StdoutDiverted.h"
#include "tools/common/EngineSession.h"
#include "tools/common/Progress.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <iostream>
#include <optional>

using namespace kxbench;

namespace {

// Runs the chosen readers over one set of pictures, times and scores each read, and prints the
// summary. main loads the pictures, diverts standard output, builds the engine session and then
// the readers on it; ReadAll yields one Sample per reader and picture, from which the tables,
// notes and CSV files are all made. Standard output has to be restored between the reading and the
// tables. The exit code is 2 for bad options, no pictures, an unknown reader or a file that cannot
// be written.
std::vector<std::unique_ptr<Reader>> MakeReaders(const kxtools::EngineSession& engine,
                                                 const std::vector<std::string>& wanted, const ExtendedTuning& tuning,
                                                 std::string& error)
{
	// Every reader is built even when few are wanted, since the names are asked of the objects
	// themselves.
	std::vector<std::unique_ptr<Reader>> all;
	all.push_back(MakeEngineReader(engine, kxtools::ScanMode::Process));
	all.push_back(MakeEngineReader(engine, kxtools::ScanMode::EveryCode, tuning));
	all.push_back(MakeEngineReader(engine, kxtools::ScanMode::Extended));
	// zxing-cpp's reader runs under the engine's guard (Debian's library aborts on a few pictures).
	all.push_back(MakeZXingReader());
	all.push_back(MakeOpenCVReader());
#ifdef KX_HAVE_ZBAR
	all.push_back(MakeZBarReader());
#endif
	if (wanted.empty())
		return all;
	std::vector<std::unique_ptr<Reader>> chosen;
	for (const std::string& name : wanted) {
		// A reader already chosen has been moved out and leaves a null pointer behind, hence the
		// test of r. A name given twice is therefore not found the second time and ends in the
		// error below.
		auto it = std::find_if(all.begin(), all.end(), [&](const auto& r) { return r && r->name() == name; });
		if (it == all.end()) {
			error = "no reader " + name + " in this build";
			return {};
		}
		// The readers run, and appear in the tables, in the order they were asked for.
		chosen.push_back(std::move(*it));
	}
	return chosen;
}

// Milliseconds on a clock whose start means nothing, so only differences count: 2 s and 500000000
// ns give 2500. CPU time is summed over all threads of the process; the monotonic clock is not
// moved when the system time is set.
double NowMs(bool cpuTime)
{
	timespec t{};
	clock_gettime(cpuTime ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC, &t);
	return 1e3 * double(t.tv_sec) + 1e-6 * double(t.tv_nsec);
}

// Only read() lies between the two clock readings, so loading and scoring stay out of the time.
// Both readings must use the same clock.
double TimedRead(Reader& reader, const Photo& photo, std::vector<kxtools::CodeResult>& results, bool cpuTime)
{
	const double start = NowMs(cpuTime);
	results = reader.read(photo.gray);
	return NowMs(cpuTime) - start;
}

// Every reader over every picture, one reader after the other.
std::vector<Sample> ReadAll(const std::vector<std::unique_ptr<Reader>>& readers, const std::vector<Photo>& photos,
                            bool cpuTime)
{
	std::vector<Sample> samples;
	std::vector<kxtools::CodeResult> results;
	kxtools::Progress progress(true);
	for (const auto& reader : readers) {
		// Needs at least one picture, which main makes sure of before calling.
		TimedRead(*reader, photos.front(), results, cpuTime); // warm-up, not counted
		for (size_t i = 0; i < photos.size(); ++i) {
			const Photo& p = photos[i];
			progress.show(static_cast<int>(i), static_cast<int>(photos.size()),
			              reader->name() + " " + p.set + "/" + p.file);
			const double ms = TimedRead(*reader, p, results, cpuTime);
			// aborted() and regions() speak of the latest read only, so both are asked before the
			// next picture is read.
			samples.push_back(ScoreReading(p, reader->name(), results, reader->aborted(), ms));
			samples.back().regions = reader->regions();
		}
	}
	return samples;
}

// Returns the exit code, so that main can report and leave in one statement.
int CannotWrite(const std::string& path)
{
	std::fprintf(stderr, "kxbench: cannot write %s\n", path.c_str());
	return 2;
}

} // namespace

int main(int argc, char** argv)
{
	const BenchOptions options = ParseBenchOptions(argc, argv);
	if (options.help) {
		std::fputs(kBenchUsage, stdout);
		return 0;
	}
	if (!options.error.empty()) {
		std::fprintf(stderr, "kxbench: %s\n\n%s", options.error.c_str(), kBenchUsage);
		return 2;
	}
	cv::setNumThreads(1); // OpenCV's own readers and the CPU adapter's networks alike

	// Loaded before the engine session is built, so a wrong folder ends the run early.
	const std::vector<Photo> photos = LoadPhotos(options.folders, options.frame);
	if (photos.empty()) {
		std::fprintf(stderr, "kxbench: no pictures under the folders given\n");
		return 2;
	}
	// Readers that print (model loading, OpenCV's notices) must not mix with the tables.
	std::optional<kxtools::StdoutDiverted> diverted(
		std::in_place, options.verbose ? kxtools::StdoutDiverted::ToStderr : kxtools::StdoutDiverted::ToNowhere);
	// Built after the diversion, so that what it prints is caught, and before the readers, which
	// refer to it. Locals go in reverse order, so the readers are destroyed first.
	kxtools::EngineSession engine(options.verbose);
	std::string error;
	std::vector<std::unique_ptr<Reader>> readers = MakeReaders(engine, options.readers, options.ext, error);
	if (!error.empty()) {
		std::fprintf(stderr, "kxbench: %s\n", error.c_str());
		return 2;
	}
	if (engine.initResult() != 0)
		std::fprintf(stderr, "kxbench: warning: not every model loaded (Init returned %d)\n", engine.initResult());

	const std::vector<Sample> samples = ReadAll(readers, photos, options.cpuTime);
	// Ends the diversion before the first write to std::cout; otherwise the tables would go where
	// the readers' output went.
	diverted.reset();

	// Reads like "640x480", or is empty when the pictures were not framed.
	const std::string frame =
		options.frame.empty() ? "" : std::to_string(options.frame.width) + "x" + std::to_string(options.frame.height);
	WriteSummary(std::cout, Summarise(samples), frame, options.markdown);
	// For each reader its own note comes first, then the one about aborted reads; empty ones are
	// skipped.
	for (const auto& reader : readers)
		for (const std::string& note : {reader->note(), AbortNote(samples, reader->name())})
			if (!note.empty())
				std::cout << "\n" << note << "\n";
	// The summary is already printed here, so a failed write costs the file but not the tables. It
	// also ends the run before the codes file is tried.
	if (!options.csv.empty() && !WriteCsv(options.csv, samples))
		return CannotWrite(options.csv);
	if (!options.codes.empty() && !WriteCodesCsv(options.codes, photos, samples))
		return CannotWrite(options.codes);
	return 0;
}
