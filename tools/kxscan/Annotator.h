// SPDX-License-Identifier: Apache-2.0
#pragma once

// Pictures of what the engine saw: the frame with the detection box, the enlarged crop and the
// decoded text, and each code region as it went to the decoder. The regions come from the
// engine's region hook while Process runs.

#include "KXScanCodeDiag.h"
#include "tools/common/EngineSession.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace kxscan {

struct SeenRegion
{
	cv::Rect box, crop;
	int codeType = 4;
	bool superResolved = false, rectified = false;
	cv::Mat image; // as decoded
};

class Annotator
{
public:
	explicit Annotator(std::string dir);
	~Annotator();
	Annotator(const Annotator&) = delete;
	Annotator& operator=(const Annotator&) = delete;

	// Call before each Process: forgets the regions of the previous frame.
	void begin() { regions_.clear(); }
	// Writes DIR/name.png and DIR/name.regionN.png; false (with a message) when a write failed.
	bool write(const std::string& name, const cv::Mat& gray, const kxtools::ScanOutcome& outcome) const;

	const std::vector<SeenRegion>& regions() const { return regions_; }
	const std::string& dir() const { return dir_; }

private:
	static void OnRegion(const KXRegionInfo* info, void* self);
	std::string dir_;
	std::vector<SeenRegion> regions_;
};

// The frame as a colour picture with the boxes and the text drawn on it (same size as gray).
cv::Mat DrawAnnotation(const cv::Mat& gray, const std::vector<SeenRegion>& regions,
                       const kxtools::ScanOutcome& outcome);

} // namespace kxscan
