// SPDX-License-Identifier: Apache-2.0
// kxscan: scans pictures, folders and videos with the engine, through its public C functions only.
#include "tools/common/EngineSession.h"
#include "tools/common/Framing.h"
#include "tools/common/Inputs.h"
#include "tools/common/Progress.h"
#include "tools/kxscan/Annotator.h"
#include "tools/kxscan/DebugGate.h"
#include "tools/kxscan/Options.h"
#include "tools/kxscan/Report.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

using namespace kxtools;

namespace kxscan {

namespace {

enum Exit { kAllDecoded = 0, kSomeMissing = 1, kUsageOrFileError = 2 };

class Scanner
{
public:
	Scanner(const Options& options, EngineSession& engine) : options_(options), engine_(engine)
	{
		if (!options.annotateDir.empty())
			annotator_ = std::make_unique<Annotator>(options.annotateDir);
	}

	// Scans or classifies one picture or frame; true when it produced a text (or a class).
	bool run(const std::string& name, const std::string& label, int frame, const cv::Mat& picture)
	{
		const cv::Mat gray = options_.frame.empty() ? picture : PlaceInFrame(picture, options_.frame);
		return options_.classify ? classify(name, label, frame, gray) : scan(name, label, frame, gray);
	}

	void fileError(const std::string& name, const std::string& why)
	{
		std::fprintf(stderr, "kxscan: %s: %s\n", name.c_str(), why.c_str());
		if (options_.json)
			print(ErrorJson(name, why));
	}

	Progress progress{true};

private:
	bool scan(const std::string& name, const std::string& label, int frame, const cv::Mat& gray)
	{
		if (annotator_)
			annotator_->begin();
		const ScanOutcome outcome = engine_.Scan(gray, options_.extended ? ScanMode::Extended : ScanMode::Process);
		print(options_.json ? ScanJson(name, frame, gray.cols, gray.rows, outcome) : ScanLine(Framed(name, frame), outcome));
		if (annotator_)
			annotator_->write(Framed(label, frame, "-f"), gray, outcome);
		return outcome.decoded();
	}

	bool classify(const std::string& name, const std::string& label, int frame, const cv::Mat& gray)
	{
		const ClassOutcome outcome = engine_.Classify(gray, !options_.pictureDir.empty());
		std::string picture;
		if (!outcome.exported.empty())
			picture = WritePicture(Framed(label, frame, "-f"), outcome.exported);
		print(options_.json ? ClassJson(name, frame, outcome, picture) : ClassLine(Framed(name, frame), outcome, picture));
		return outcome.ret == 0;
	}

	std::string WritePicture(const std::string& label, const cv::Mat& picture) const
	{
		std::error_code ec;
		std::filesystem::create_directories(options_.pictureDir, ec);
		const std::string path = (std::filesystem::path(options_.pictureDir) / (label + ".png")).string();
		try {
			if (cv::imwrite(path, picture))
				return path;
		} catch (const cv::Exception&) {
		}
		std::fprintf(stderr, "kxscan: cannot write %s\n", path.c_str());
		return {};
	}

	// A video frame is named by its index.
	static std::string Framed(const std::string& name, int frame, const char* sep = "#")
	{
		if (frame < 0)
			return name;
		char buf[16];
		std::snprintf(buf, sizeof(buf), "%s%06d", sep, frame);
		return name + buf;
	}

	void print(const std::string& line)
	{
		progress.clear();
		std::printf("%s\n", line.c_str());
		std::fflush(stdout);
	}

	const Options& options_;
	EngineSession& engine_;
	std::unique_ptr<Annotator> annotator_;
};

int Run(const Options& options)
{
	EngineSession engine(options.verbose);
	// A failed Init still leaves the models that did load usable, as in a camera app.
	if (engine.initResult() != 0)
		std::fprintf(stderr,
		             "kxscan: warning: not every model loaded (Init returned %d); scanning with what did.\n"
		             "        The adapter and models are looked up under KX_VENDOR_ROOT (default: KXScanCode/vendor\n"
		             "        beside the library, staged by the build); --verbose shows the engine's reasons.\n",
		             engine.initResult());
	Scanner scanner(options, engine);
	const std::vector<Input> inputs = ExpandInputs(options.inputs);
	const bool folders = std::any_of(inputs.begin(), inputs.end(), [](const Input& i) { return i.fromFolder; });
	bool fileError = false, missing = false;
	for (size_t n = 0; n < inputs.size(); ++n) {
		const Input& in = inputs[n];
		if (folders)
			scanner.progress.show(static_cast<int>(n), static_cast<int>(inputs.size()), in.path);
		if (in.kind == InputKind::Picture) {
			const cv::Mat gray = ReadGray(in.path);
			if (gray.empty()) {
				scanner.fileError(in.path, "cannot read the picture");
				fileError = true;
			} else {
				missing |= !scanner.run(in.path, in.label, -1, gray);
			}
		} else if (in.kind == InputKind::Video) {
			const int total = VideoFrameCount(in.path);
			bool any = false;
			const bool opened = ForEachVideoFrame(in.path, [&](int index, const cv::Mat& gray) {
				scanner.progress.show(index, total, in.path);
				any |= scanner.run(in.path, in.label, index, gray);
			});
			if (!opened) {
				scanner.fileError(in.path, "cannot open the video");
				fileError = true;
			}
			missing |= opened && !any;
		} else {
			scanner.fileError(in.path, std::filesystem::exists(in.path) ? "not a picture or video that can be read"
			                                                            : "no such file or folder");
			fileError = true;
		}
	}
	scanner.progress.clear();
	return fileError ? kUsageOrFileError : missing ? kSomeMissing : kAllDecoded;
}

} // namespace

} // namespace kxscan

int main(int argc, char** argv)
{
	using namespace kxscan;
	const Options options = ParseOptions(argc, argv);
	if (options.help) {
		std::fputs(kUsage, stdout);
		return 0;
	}
	if (!options.error.empty()) {
		std::fprintf(stderr, "kxscan: %s\n\n%s", options.error.c_str(), kUsage);
		return 2;
	}
	if (options.version) {
		std::printf("libKXScanCode built %s\n", GetCompileTime());
		if (options.inputs.empty())
			return 0;
	}
	if (options.verbose)
		RestartWithDebugGate(argv);
	return Run(options);
}
