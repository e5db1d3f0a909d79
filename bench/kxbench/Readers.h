// SPDX-License-Identifier: Apache-2.0
#pragma once

// The readers kxbench compares; each reads one gray picture and returns every code it found.

#include "bench/kxbench/BenchOptions.h"
#include "tools/common/CodeResult.h"
#include "tools/common/EngineSession.h"

#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <vector>

namespace kxbench {

class Reader
{
public:
	virtual ~Reader() = default;
	virtual std::string name() const = 0;
	virtual std::vector<kxtools::CodeResult> read(const cv::Mat& gray) = 0;
	// What a reader of the results should know about this reader (empty when nothing).
	virtual std::string note() const { return {}; }
	// Whether the last read was abandoned on an assertion of the installed zxing-cpp.
	virtual bool aborted() const { return false; }
	// The regions the last read boxed (the engine's detector), -1 for a reader without regions.
	virtual int regions() const { return -1; }
};

// The engine through Process ("engine"), through ProcessExtended with its three first options,
// one code a frame ("engine-one"), or with every option, every code of the frame ("engine-ext").
std::unique_ptr<Reader> MakeEngineReader(const kxtools::EngineSession& engine, kxtools::ScanMode mode,
                                         const ExtendedTuning& tuning = {});

std::unique_ptr<Reader> MakeZXingReader();
std::unique_ptr<Reader> MakeOpenCVReader();
#ifdef KX_HAVE_ZBAR
std::unique_ptr<Reader> MakeZBarReader();
#endif

} // namespace kxbench
