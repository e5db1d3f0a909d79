// SPDX-License-Identifier: Apache-2.0
// kxsim: a camera loop simulator. Fixed clips of a hand-held camera, every frame read by each
// reader, with and without the engine's zoom applied to the next frames.
#include "bench/kxsim/CameraLoop.h"
#include "bench/kxsim/Measures.h"
#include "bench/kxsim/SimOptions.h"
#include "bench/kxsim/SimReport.h"
#include "client/StdoutDiverted.h"
#include "tools/common/EngineSession.h"
#include "tools/common/Progress.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

using namespace kxsim;

namespace {

// Runs the chosen clips through the chosen readers and prints the measures. Reader names become
// configs, each owning a reader and saying whether its zoom is fed back; RunAll renders a clip
// once and passes those frames to every config, and the collected records are summarised only
// after the last read. Readers other than the zxing one are built on a single shared engine
// session, which has to exist before them and be released after them. Standard output is diverted
// while the session lives, so the report is written once it is restored.
struct Config
{
	std::unique_ptr<Reader> reader;
	bool zoomLoop;
};

// engine may be null only for zxing, as the other branches dereference it. A base name that
// matches no test gets the stream reader.
std::unique_ptr<Reader> MakeReader(const std::string& base, const kxtools::EngineSession* engine)
{
	if (base == "zxing")
		return MakeZXingReader();
	if (base == "engine")
		return MakeProcessReader(*engine);
	if (base == "engine-one")
		return MakeOneCodeReader(*engine);
	if (base == "engine-ext")
		return MakeEveryOptionReader(*engine);
	return MakeStreamReader(*engine);
}

bool NeedsEngine(const std::vector<std::string>& names)
{
	for (const std::string& n : names)
		if (n != "zxing")
			return true;
	return false;
}

std::vector<Config> MakeConfigs(const std::vector<std::string>& names, const kxtools::EngineSession* engine)
{
	std::vector<Config> configs;
	for (const std::string& name : names) {
		// "engine+zoom" splits into the base "engine" and zoomLoop true; without a plus, substr
		// takes the whole name.
		const size_t plus = name.find('+');
		configs.push_back({MakeReader(name.substr(0, plus), engine), plus != std::string::npos});
	}
	return configs;
}

// Names are matched as prefixes, and a clip matching several of them is still taken once, in table
// order. The result points into the scene table, which must outlive it.
std::vector<const Clip*> ChosenClips(const std::vector<std::string>& wanted)
{
	std::vector<const Clip*> out;
	for (const Clip& c : SceneTable()) {
		bool chosen = wanted.empty();
		for (const std::string& w : wanted)
			chosen = chosen || c.name.compare(0, w.size(), w) == 0;
		if (chosen)
			out.push_back(&c);
	}
	return out;
}

std::vector<Frame> PlainFrames(const ClipRenderer& renderer, const std::string& dir)
{
	std::vector<Frame> frames;
	for (int i = 0; i < renderer.clip().frames(); ++i) {
		frames.push_back(renderer.render(i, 1.0));
		if (!dir.empty()) {
			char name[32];
			// Frame 7 gets "-007.png" after the clip's name, so the files sort in frame order.
			std::snprintf(name, sizeof name, "-%03d.png", i);
			cv::imwrite(dir + "/" + renderer.clip().name + name, frames.back().gray);
		}
	}
	return frames;
}

// Every clip through every reader; each reader first reads one frame untimed.
std::vector<FrameRecord> RunAll(const std::vector<const Clip*>& clips, std::vector<Config>& configs,
                                const std::string& framesDir)
{
	std::vector<FrameRecord> records;
	kxtools::Progress progress(true);
	// Clips are the outer loop so that the plain frames of only one clip are held in memory at a
	// time.
	for (size_t c = 0; c < clips.size(); ++c) {
		const ClipRenderer renderer(*clips[c]);
		const std::vector<Frame> plain = PlainFrames(renderer, framesDir);
		for (size_t k = 0; k < configs.size(); ++k) {
			Reader& reader = *configs[k].reader;
			progress.show(static_cast<int>(c), static_cast<int>(clips.size()),
			              clips[c]->name + " " + LoopName(reader, configs[k].zoomLoop));
			// A reader's first read can carry one-time set-up costs, which would distort the
			// timings; its result is dropped and it has a stream number of its own.
			if (c == 0)
				reader.read(plain.front().gray, {0xFFFF0000u + static_cast<uint32_t>(k), true, false});
			// Each pair of clip and config gets its own stream number as long as there are at most
			// 64 configs: clip id 3 with config 2 gives 195.
			const uint32_t stream = clips[c]->id * 64 + static_cast<uint32_t>(k) + 1;
			for (FrameRecord& r : RunClip(renderer, plain, reader, configs[k].zoomLoop, stream))
				records.push_back(std::move(r));
		}
	}
	return records;
}

void WriteNotes(std::ostream& out, const std::vector<Summary>& summaries)
{
	out << "\nzoom: \"loop\" when the camera applied the reader's zoomRatio to the next frames; zxing-cpp gives no zoom.\n"
		   "Times are wall-clock per read, one thread.\n";
	// The prefix test also takes in the "+zoom" variant, and the break keeps the note to one line
	// when both tracked nothing.
	for (const Summary& s : summaries)
		if (s.kind == "all" && s.reader.rfind("engine-stream", 0) == 0 && s.tracked == 0) {
			out << "engine-stream tracked no frame: the engine read every frame as without the stream option.\n";
			break;
		}
}

} // namespace

int main(int argc, char** argv)
{
	const SimOptions options = ParseSimOptions(argc, argv);
	if (options.help) {
		std::fputs(kSimUsage, stdout);
		return 0;
	}
	if (!options.error.empty()) {
		std::fprintf(stderr, "kxsim: %s\n\n%s", options.error.c_str(), kSimUsage);
		return 2;
	}
	if (options.scenes) {
		WriteScenes(std::cout, options.markdown);
		return 0;
	}
	// The final 0 leaves a value already set in the environment in force. This has to precede the
	// engine session for the engine to see it.
	setenv("KX_ADAPTER_THREADS", "1", 0);
	cv::setNumThreads(1);
	const std::vector<std::string> names = options.readers.empty() ? DefaultReaderNames() : options.readers;
	const std::vector<const Clip*> clips = ChosenClips(options.clips);
	if (clips.empty()) {
		std::fprintf(stderr, "kxsim: no clip matches\n");
		return 2;
	}
	// Diverted before the engine is built, so that nothing it prints during set-up or reads lands
	// in the report.
	std::optional<kxtools::StdoutDiverted> diverted(
		std::in_place, options.verbose ? kxtools::StdoutDiverted::ToStderr : kxtools::StdoutDiverted::ToNowhere);
	std::optional<kxtools::EngineSession> engine;
	if (NeedsEngine(names))
		engine.emplace(options.verbose);
	// A failed Init is only a warning, and the run goes on with what was loaded.
	if (engine && engine->initResult() != 0)
		std::fprintf(stderr, "kxsim: warning: not every model loaded (Init returned %d)\n", engine->initResult());
	std::vector<Config> configs = MakeConfigs(names, engine ? &*engine : nullptr);
	const std::vector<FrameRecord> records = RunAll(clips, configs, options.framesDir);
	// The order matters: the readers were built on the session and go first, then the session, and
	// only then does standard output come back for the report.
	configs.clear();
	engine.reset();
	diverted.reset();

	const std::vector<Summary> summaries = Summarise(records);
	// Every reader runs the same clips, so the records divide evenly: 600 records of 2 readers are
	// 300 frames each.
	std::cout << (options.markdown ? "" : "kxsim: ") << clips.size() << (clips.size() == 1 ? " clip, " : " clips, ")
			  << records.size() / names.size() << " frames per reader.\n\n";
	WriteSummary(std::cout, summaries, options.markdown);
	WriteFirstReads(std::cout, EpisodesOf(records), options.markdown);
	WriteBlurShares(std::cout, summaries, options.markdown);
	WriteTargets(std::cout, summaries, records, options.markdown);
	WriteNotes(std::cout, summaries);
	// The CSV comes last, so a path that cannot be written costs the exit code but not the printed
	// report.
	if (!options.csv.empty() && !WriteCsv(options.csv, records)) {
		std::fprintf(stderr, "kxsim: cannot write %s\n", options.csv.c_str());
		return 2;
	}
	return 0;
}
