// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "foundation/records.h"
#include "inference/InferenceUnits.h"

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

namespace pm {
class LibWrapper;
}
namespace kx {
class DecodePolicy;
struct FrameJob;
struct FrameScan;
struct ScanOutcome;
struct ScanRequest;
struct StreamState;
// What a look where a stream's codes were gave: nothing to keep, every text, or a blur too long
// to read through (the frame ends there).
enum class LookResult
{
	Missed,
	Read,
	Skipped
};
struct Candidate;
} // namespace kx

// The engine: owns the four inference units, the adapter wrapper and the detector's working images,
// and runs the scanning and the whole-image classification pipelines.
class KX_EXPORT QRCodeManager : public InferenceUnits
{
public:
	QRCodeManager();
	virtual ~QRCodeManager();

	int32_t Init();
	int32_t UnloadModels();
	int32_t RunQRCode(cv::Mat& image, std::vector<cv::Rect>& boxes, const QRRatioInfo& ratio, ZoomInfoResult& zoom,
	                  WarpInfo& warp, std::vector<QRInformation>& infos, CodeInfoResult* codeResult,
	                  CodePointLocationInfo& location);
	// The scan behind RunQRCode, decoding as the policy says; what was read goes into outcome.
	int32_t RunScan(kx::FrameJob& job, const kx::DecodePolicy& policy, kx::ScanOutcome& outcome);
	// The scan of a stream's frame (the stream option): where the stream's codes were first, then,
	// when that reads nothing, RunScan; the stream keeps what the next frame needs.
	int32_t RunStreamScan(kx::FrameJob& job, const kx::ScanRequest& request, kx::ScanOutcome& outcome);
	int32_t RunGraphClassify(cv::Mat& image, int32_t* classResult, Beta1thInfo* pictureInfo);

	int32_t InitCodeDetectbase();
	int32_t InitImageResolutionbase();
	int32_t InitCodeClassityBase();
	int32_t InitGraphClassityBase();
	void SetStopEngineFlag(bool flag);

	void processPointData(std::vector<ImageResult> regions, const CodeInfoResult* codeResult,
	                      CodePointLocationInfo& location);
	int32_t getBase64Img(const cv::Mat& picture, uint8_t* buffer, int32_t* width, int32_t* height);

	// Model loading reads this slot and clears it when a network cannot be initialised; networks
	// keep their own reference, so the wrapper lives as long as one of them needs it.
	std::shared_ptr<pm::LibWrapper> adapterLibrary;

private:
	// A look where the stream's codes were; the job's records are written unless it missed.
	kx::LookResult RunTracked(kx::FrameJob& job, const kx::ScanRequest& request, kx::StreamState& stream,
	                          kx::ScanOutcome& outcome);
	// The stages after detection: classification, rectification, super-resolution, decoding, records.
	int32_t RunStages(kx::FrameScan& frame, kx::FrameJob& job, const kx::DecodePolicy& policy,
	                  kx::ScanOutcome& outcome);
	// A frame in which detection found nothing, for a policy that reads such frames: 0 when it read a code.
	int32_t ScanWithoutRegions(kx::FrameScan& frame, kx::FrameJob& job, const kx::DecodePolicy& policy,
	                           kx::ScanOutcome& outcome);
	// The small-codes option's passes after the whole frame's (cells: its candidates); found becomes
	// true when they give the frame its first region. The passes run, -1 for a cancelled frame.
	int DetectAtSeveralScales(kx::FrameScan& frame, kx::FrameJob& job, const kx::ScanRequest& request,
	                          std::vector<kx::Candidate> cells, bool& found);
	void Classify(kx::FrameScan& frame, CodeInfoResult* codeResult);
	// Super-resolution of the small regions; false when it left no region.
	bool Enhance(kx::FrameScan& frame, CodeInfoResult* codeResult, CodePointLocationInfo& location);
};

extern KX_EXPORT QRCodeManager g_codeManager;
extern KX_EXPORT bool g_StopEngineFlag;
