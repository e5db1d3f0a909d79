// SPDX-License-Identifier: Apache-2.0
// kxscan: scans pictures, folders and videos with the engine, through its public C functions only.
#include "tools/common/EngineSession.h"
#include "tools/common/Inputs.h"
#include "tools/common/Progress.h"
#include "tools/kxscan/DebugGate.h"
#include "tools/kxscan/ManPage.h"
#include "tools/kxscan/Options.h"
#include "tools/kxscan/Resume.h"
#include "tools/kxscan/Scanner.h"
#include "tools/kxscan/Workers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

using namespace kxtools;

namespace kxscan {

namespace {

// Runs the command line program: main answers the informational options, and Run expands the
// inputs, scans them and turns the tally into the exit status. Scanning happens either in this
// process with one engine or in worker processes, and both ways print through Emit and fill the
// same Tally. Standard output carries the results, while progress, messages and the summary go to
// standard error. The verbose restart has to come before any scanning, and the progress line has
// to be cleared before anything else is printed.
enum Exit
{
	kAllDecoded = 0,
	kSomeMissing = 1,
	kUsageOrFileError = 2
};

// Writes what scanning printed: whole lines, after the progress line is taken away.
void Emit(Output& output, Progress& progress)
{
	if (output.empty())
		return;
	progress.clear();
	// Written by length, since raw payloads may hold zero bytes.
	std::fwrite(output.out.data(), 1, output.out.size(), stdout);
	// Flushed before the messages, so that on a shared terminal the results appear ahead of the
	// errors that belong to them.
	std::fflush(stdout);
	std::fputs(output.err.c_str(), stderr);
	// Emptied so that the next Emit does not print the same lines again.
	output = Output();
}

// The annotated pictures' folder must take files before the first picture is scanned.
bool AnnotateFolderWritable(const std::string& dir)
{
	std::error_code ec;
	std::filesystem::create_directories(dir, ec);
	if (!ec && access(dir.c_str(), W_OK) == 0)
		return true;
	// ec is set when the folder could not be made; otherwise access() failed and errno holds the
	// reason.
	std::fprintf(stderr, "kxscan: cannot write into %s: %s\n", dir.c_str(),
	             ec ? ec.message().c_str() : std::strerror(errno));
	return false;
}

// The inputs left to scan: with --resume, those the earlier run's lines hold no result for.
bool InputsToScan(const Options& options, std::vector<Input>& inputs)
{
	inputs = ExpandInputs(options.inputs);
	if (options.resumeFile.empty())
		return true;
	Resumed resumed;
	std::string error;
	// The order matters: ReadResumed fills resumed, which PrepareOutput then needs, and a failure
	// of the first skips the second.
	if (!ReadResumed(options.resumeFile, resumed, error) || !PrepareOutput(options.resumeFile, resumed, error)) {
		std::fprintf(stderr, "kxscan: --resume: %s\n", error.c_str());
		return false;
	}
	const size_t before = inputs.size();
	inputs = NotDone(inputs, resumed);
	if (!options.quiet && inputs.size() < before)
		std::fprintf(stderr, "kxscan: %zu inputs already in %s are skipped\n", before - inputs.size(),
		             options.resumeFile.c_str());
	return true;
}

// One engine in this process. A single video shows its frames on the progress line; a list of
// inputs shows the input.
bool ScanHere(const Options& options, const std::vector<Input>& inputs, Progress& progress, Tally& tally)
{
	EngineSession engine(options.verbose);
	if (engine.initResult() != 0) {
		std::fprintf(stderr, "kxscan: the engine did not start: %s\n", engine.initFailure().c_str());
		return false;
	}
	Scanner scanner(options, engine);
	// Lives outside the loop so that a stream can carry on from one input to the next.
	StreamSteps steps(options.stream);
	for (size_t n = 0; n < inputs.size(); ++n) {
		const Input& in = inputs[n];
		if (inputs.size() > 1)
			progress.show(static_cast<int>(n), static_cast<int>(inputs.size()), in.path);
		// A video's lines go as its frames are read; its JSON lines at its end, whole, for --resume.
		scanner.scanInput(in, steps, [&](int index, int total) {
			if (!options.json)
				Emit(scanner.output, progress);
			progress.show(index + 1, total, in.path);
		});
		Emit(scanner.output, progress);
	}
	// Set only after the whole list has run; when the engine does not start, tally is left as it
	// was.
	tally = scanner.tally;
	return true;
}

bool ScanElsewhere(char** argv, const Options& options, int workers, const std::vector<Input>& inputs,
                   Progress& progress, Tally& tally)
{
	const std::vector<Unit> units = Units(inputs, options.stream);
	WorkerCalls calls;
	calls.write = [&](size_t, const UnitResult& r) {
		// Emit empties what it prints and r is const, so it works on a copy.
		Output output = r.output;
		Emit(output, progress);
		tally.add(r.tally);
	};
	calls.finished = [&](size_t finished, size_t unit) {
		// A unit is a list of indices into inputs, and its first input stands for it on the
		// progress line.
		progress.show(static_cast<int>(finished), static_cast<int>(units.size()), inputs[units[unit].front()].path);
	};
	std::string failure;
	// No more workers than units: 8 workers for 3 units become 3.
	if (ScanInWorkers(argv, options, std::min<int>(workers, static_cast<int>(units.size())), inputs, units, calls,
	                  failure))
		return true;
	progress.clear();
	std::fprintf(stderr, "kxscan: the engine did not start: %s\n", failure.c_str());
	return false;
}

void Summary(const Options& options, const Tally& tally, double seconds)
{
	if (options.quiet)
		return;
	if (options.classify)
		std::fprintf(stderr, "classified %d images in %.2f seconds\n", tally.images, seconds);
	else
		std::fprintf(stderr, "scanned %d barcode symbols from %d images in %.2f seconds\n", tally.symbols, tally.images,
		             seconds);
	if (tally.undecoded > 0 && options.fixed)
		std::fprintf(stderr,
		             "kxscan: %d of them had a code region that gave no text; without --fixed kxscan reads "
		             "more, texts over 1000 bytes too\n",
		             tally.undecoded);
}

int Run(const Options& options, char** argv)
{
	// Taken first, so the summary's seconds include searching the folders and starting the engine.
	const auto start = std::chrono::steady_clock::now();
	ShowCodecWarnings(options.verbose);
	std::vector<Input> inputs;
	// The folder check comes first, so a run that cannot write its pictures stops before the
	// resume file is touched.
	if ((!options.annotateDir.empty() && !AnnotateFolderWritable(options.annotateDir))
	    || !InputsToScan(options, inputs))
		return kUsageOrFileError;
	Progress progress(!options.quiet);
	Tally tally;
	const int workers = WorkerCount(options.jobs);
	if (!inputs.empty()) {
		// Workers pay off only with several inputs; one input is scanned here even with -j 8.
		const bool ran = workers > 1 && inputs.size() > 1
		                     ? ScanElsewhere(argv, options, workers, inputs, progress, tally)
		                     : ScanHere(options, inputs, progress, tally);
		if (!ran)
			return kUsageOrFileError;
	}
	progress.clear();
	Summary(options, tally, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
	// A failure outranks a missing text: one unreadable input and three without a code give 2, not
	// 1.
	return tally.failed ? kUsageOrFileError : tally.missing ? kSomeMissing : kAllDecoded;
}

} // namespace

} // namespace kxscan

int main(int argc, char** argv)
{
	using namespace kxscan;
	const Options options = ParseOptions(argc, argv);
	// Help and the manual page are answered before the error check, so --help works beside options
	// that conflict.
	if (options.help) {
		std::fputs(kUsage, stdout);
		return 0;
	}
	if (options.man) {
		std::fputs(ManPage(kUsage, KX_VERSION, KX_MAN_DATE).c_str(), stdout);
		return 0;
	}
	if (!options.error.empty()) {
		std::fprintf(stderr, "kxscan: %s\nTry 'kxscan --help' for more information.\n", options.error.c_str());
		return kUsageOrFileError;
	}
	// Must come before the engine is used and before the worker branch, because it may replace the
	// whole process.
	if (options.verbose)
		RestartWithDebugGate(argv);
	// A worker process leaves here and reaches neither the version lines nor Run.
	if (const int socket = WorkerSocket(); socket >= 0)
		return RunWorker(options, socket);
	if (options.version) {
		std::printf("kxscan %s\nlibrary: %s\n", KX_VERSION, GetCompileTime());
		// With inputs given as well, the version is printed and the scan still follows.
		if (options.inputs.empty())
			return 0;
	}
	return Run(options, argv);
}
