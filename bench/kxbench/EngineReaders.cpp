// SPDX-License-Identifier: Apache-2.0
#include "bench/kxbench/EngineReaders.h"

#include "bench/kxbench/Readers.h"

namespace kxbench {

namespace {

// Turns engine scans into the bench's CodeResults, behind the Reader interface. The scan mode
// given to MakeEngineReader picks the reader's name, the scan call and the converter for its
// outcome. read() scans, stores the region count for regions(), then hands the outcome to one of
// the three converters. Two of them build at most one result from region 0 through RegionResult;
// the third gives one result per code. The session is held by reference, so it must outlive every
// reader made on it.
kxtools::CodeResult RegionResult(const kxtools::ScanOutcome& outcome, const std::string& format)
{
	const kxtools::Region& r = outcome.region;
	kxtools::CodeResult result{outcome.text, format};
	// A box without area leaves the result without corners; in a located set LocateResults then
	// counts it as a false text.
	result.hasCorners = r.width > 0 && r.height > 0;
	if (result.hasCorners)
		result.corners = kxtools::BoxCorners(static_cast<float>(r.x), static_cast<float>(r.y),
		                                     static_cast<float>(r.width), static_cast<float>(r.height));
	return result;
}

class EngineReader : public Reader
{
public:
	// Tuning counts for EveryCode alone; for the other modes it is replaced by the defaults here,
	// so read() need not check the mode again.
	EngineReader(const kxtools::EngineSession& engine, kxtools::ScanMode mode, const ExtendedTuning& tuning)
		: engine_(engine), mode_(mode), tuning_(mode == kxtools::ScanMode::EveryCode ? tuning : ExtendedTuning{})
	{}
	std::string name() const override
	{
		// These names are also what MakeReaders compares with the wanted list, and what samples
		// are grouped by.
		switch (mode_) {
		case kxtools::ScanMode::Process: return "engine";
		case kxtools::ScanMode::Extended: return "engine-one";
		default: return "engine-ext";
		}
	}
	std::string note() const override
	{
		return engine_.initResult() == 0 ? std::string()
		                                 : "engine: Init returned " + std::to_string(engine_.initResult())
		                                       + ": not every model loaded, and the engine ran with those that did.";
	}
	std::vector<kxtools::CodeResult> read(const cv::Mat& gray) override
	{
		const kxtools::ScanOutcome outcome = tuning_.any() ? tunedScan(gray) : engine_.Scan(gray, mode_);
		// Process reports one region at most: whether it found one.
		regions_ = outcome.extended ? outcome.regionCount : int(outcome.found());
		if (mode_ == kxtools::ScanMode::Process)
			return ProcessResults(outcome);
		// Options without every code give region 0's code alone, as engine-one.
		const bool everyCode =
			mode_ == kxtools::ScanMode::EveryCode && (!tuning_.flags || (tuning_.flags & KX_SCAN_EVERY_CODE));
		// Flags of 0 count as every code because tunedScan then leaves the room's own flags in
		// place.
		return everyCode ? EveryCodeResults(outcome) : ExtendedResults(outcome);
	}
	int regions() const override { return regions_; }

private:
	kxtools::ScanOutcome tunedScan(const cv::Mat& gray) const
	{
		kxtools::ExtendedRoom room(mode_, nullptr);
		// Zero means that no flags were asked for, so those the room was built with stay. The
		// three values below are copied even when zero.
		if (tuning_.flags)
			room.options.flags = tuning_.flags;
		room.options.maxRegions = tuning_.maxRegions;
		room.options.retryBudgetMs = tuning_.retryBudgetMs;
		room.options.smallCodesBudgetMs = tuning_.smallCodesBudgetMs;
		return engine_.ScanWith(gray, room.options, room.report);
	}

	const kxtools::EngineSession& engine_;
	kxtools::ScanMode mode_;
	ExtendedTuning tuning_;
	// Holds -1 until the first read, and afterwards the count of the latest one.
	int regions_ = -1;
};

} // namespace

std::vector<kxtools::CodeResult> ProcessResults(const kxtools::ScanOutcome& outcome)
{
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

// There is no check of decoded() here: the list of codes decides, and an empty one gives no
// results.
std::vector<kxtools::CodeResult> EveryCodeResults(const kxtools::ScanOutcome& outcome)
{
	std::vector<kxtools::CodeResult> results;
	for (const kxtools::FrameCodeOut& c : outcome.codes) {
		kxtools::CodeResult r{c.text, c.format};
		r.hasCorners = true;
		// The corners lie flat as x, y pairs: corner 2 is at elements 4 and 5.
		for (int i = 0; i < 4; ++i)
			r.corners[size_t(i)] = cv::Point2f(c.corners[2 * i], c.corners[2 * i + 1]);
		results.push_back(r);
	}
	return results;
}

std::unique_ptr<Reader> MakeEngineReader(const kxtools::EngineSession& engine, kxtools::ScanMode mode,
                                         const ExtendedTuning& tuning)
{
	return std::make_unique<EngineReader>(engine, mode, tuning);
}

} // namespace kxbench
