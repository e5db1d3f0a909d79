// SPDX-License-Identifier: Apache-2.0
#pragma once

// The readers the simulator compares; each reads one frame of a clip.

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kxtools {
class EngineSession;
}

namespace kxsim {

// What a camera app knows about the frame it hands over.
struct FrameContext
{
	uint32_t stream = 0;       // one per clip and reader
	bool clipStart = false;    // the first frame of the clip
	bool sceneChanged = false; // the first frame after a cut
};

struct FrameRead
{
	std::vector<std::string> texts;
	bool found = false;   // a code region was found (the engine's codeFound)
	float zoomRatio = 0;  // the engine's recommendation, when found
	bool tracked = false; // the stream option read the frame where its code was, without the detector
};

class Reader
{
public:
	virtual ~Reader() = default;
	virtual std::string name() const = 0;
	// Whether the reader recommends a zoom, so that the zoom loop can run with it.
	virtual bool givesZoom() const { return false; }
	virtual FrameRead read(const cv::Mat& gray, const FrameContext& context) = 0;
};

// The names follow kxbench's: "engine" Process; "engine-one" ProcessExtended with KX_SCAN_ALL;
// "engine-ext" with every option, every code of the frame; "engine-stream" KX_SCAN_ALL and the
// stream option; "zxing" zxing-cpp's ReadBarcodes.
std::unique_ptr<Reader> MakeProcessReader(const kxtools::EngineSession& engine);
std::unique_ptr<Reader> MakeOneCodeReader(const kxtools::EngineSession& engine);
std::unique_ptr<Reader> MakeEveryOptionReader(const kxtools::EngineSession& engine);
std::unique_ptr<Reader> MakeStreamReader(const kxtools::EngineSession& engine);
std::unique_ptr<Reader> MakeZXingReader();

} // namespace kxsim
