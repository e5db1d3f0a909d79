// SPDX-License-Identifier: Apache-2.0
#pragma once

// One input through the engine: its lines, its messages and what it adds to the run's tally,
// kept until the caller writes them, so that a worker can hand them to kxscan as they are.

#include "tools/common/EngineSession.h"
#include "tools/common/Inputs.h"
#include "tools/kxscan/Annotator.h"
#include "tools/kxscan/Options.h"

#include <functional>
#include <memory>
#include <string>

namespace kxscan {

// What the summary line and the exit status are made of.
struct Tally
{
	int images = 0, symbols = 0, undecoded = 0;
	bool missing = false, failed = false;
	void add(const Tally& other);
};

// What scanning printed and not yet written: results for standard output, messages for standard
// error, each a run of whole lines.
struct Output
{
	std::string out, err;
	bool empty() const { return out.empty() && err.empty(); }
};

// With --stream, which stream an input belongs to: its video, its folder, or the pictures named
// one after another.
std::string StreamSource(const kxtools::Input& in);

// The stream steps of --stream: a stream starts again when the source changes, and after restart().
class StreamSteps
{
public:
	explicit StreamSteps(bool on) : on_(on) {}
	const kxtools::StreamStep* next(const kxtools::Input& in, int frame);
	void restart() { source_.clear(); }

private:
	bool on_;
	std::string source_;
	kxtools::StreamStep step_;
};

class Scanner
{
public:
	Scanner(const Options& options, kxtools::EngineSession& engine);

	// Scans a picture or every frame of a video, or says why the input cannot be read. frameDone,
	// when given, is called after each frame of a video with its index and the frames it declares.
	void scanInput(const kxtools::Input& in, StreamSteps& steps, const std::function<void(int, int)>& frameDone = {});
	// A problem with an input, named on standard error and, with --json, as an error object.
	void inputError(const std::string& name, const std::string& why, int frame = -1);

	Tally tally;
	Output output;

private:
	// Scans or classifies one picture or frame; true when it produced a text (or a class).
	bool run(const kxtools::Input& in, int frame, const cv::Mat& picture, const kxtools::StreamStep* step);
	bool scan(const std::string& name, const std::string& label, int frame, const cv::Mat& gray,
	          const kxtools::StreamStep* step);
	bool classify(const std::string& name, const std::string& label, int frame, const cv::Mat& gray);
	void scanVideo(const kxtools::Input& in, StreamSteps& steps, const std::function<void(int, int)>& frameDone);
	std::string writePicture(const std::string& label, const cv::Mat& picture);
	void print(const std::string& line);

	const Options& options_;
	kxtools::EngineSession& engine_;
	std::unique_ptr<Annotator> annotator_;
};

} // namespace kxscan
