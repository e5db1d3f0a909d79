// SPDX-License-Identifier: Apache-2.0
#include "tools/kxbench/EngineReaders.h"

#include "tools/kxbench/Readers.h"

namespace kxbench {

namespace {

// Adapts an engine session to the Reader interface, so the benchmark can run it like its peers.
// One class serves both modes: read() scans with the extended flag, then ProcessResults or
// ExtendedResults turns the outcome into a list with at most one result. Both build it here, and
// differ in whether a format is passed on.
kxtools::CodeResult RegionResult(const kxtools::ScanOutcome& outcome, const std::string& format)
{
	const kxtools::Region& r = outcome.region;
	kxtools::CodeResult result{outcome.text, format};
	// A region without area gives no corners, and hasCorners tells the user of the result not to
	// look at them.
	result.hasCorners = r.width > 0 && r.height > 0;
	if (result.hasCorners)
		result.corners = kxtools::BoxCorners(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
		                                     static_cast<float>(r.height));
	return result;
}

// Keeps a reference to the session, not a copy, so the session must outlive the reader.
class EngineReader : public Reader
{
public:
	EngineReader(const kxtools::EngineSession& engine, bool extended) : engine_(engine), extended_(extended) {}
	// These are the names kBenchUsage lists for --readers.
	std::string name() const override { return extended_ ? "engine-ext" : "engine"; }
	std::string note() const override
	{
		// A non-zero Init result does not stop the reader; it just yields a remark, and an empty
		// string means there is nothing to say.
		return engine_.initResult() == 0 ? std::string()
		                                 : "engine: Init returned " + std::to_string(engine_.initResult()) +
		                                       ": not every model loaded, and the engine ran with those that did.";
	}
	std::vector<kxtools::CodeResult> read(const cv::Mat& gray) override
	{
		const kxtools::ScanOutcome outcome = engine_.Scan(gray, extended_);
		return extended_ ? ExtendedResults(outcome) : ProcessResults(outcome);
	}

private:
	const kxtools::EngineSession& engine_;
	bool extended_;
};

} // namespace

std::vector<kxtools::CodeResult> ProcessResults(const kxtools::ScanOutcome& outcome)
{
	// An empty list stands for "nothing read", as opposed to a result with empty text.
	if (!outcome.decoded())
		return {};
	return {RegionResult(outcome, "")}; // Process names the region's class, not a symbology
}

std::vector<kxtools::CodeResult> ExtendedResults(const kxtools::ScanOutcome& outcome)
{
	if (!outcome.decoded())
		return {};
	return {RegionResult(outcome, outcome.format)};
}

std::unique_ptr<Reader> MakeEngineReader(const kxtools::EngineSession& engine)
{
	return std::make_unique<EngineReader>(engine, false);
}

std::unique_ptr<Reader> MakeExtendedEngineReader(const kxtools::EngineSession& engine)
{
	return std::make_unique<EngineReader>(engine, true);
}

} // namespace kxbench
