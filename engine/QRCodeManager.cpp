// SPDX-License-Identifier: Apache-2.0
#include "engine/QRCodeManager.h"

#include "calculators/CodeClassityCalculator.h"
#include "calculators/ImageResolutionInferenceCalculator.h"
#include "calculators/GraphClassityCalculator.h"
#include "detection/CodeDetectGraph.h"
#include "detection/CodeDetectPostprocesCalculator.h"
#include "foundation/PictureExport.h"
#include "foundation/Log.h"
#include "engine/FrameJob.h"
#include "engine/FrameRecords.h"
#include "engine/RegionHistory.h"
#include "engine/extended/SmallCodes.h"
#include "engine/RegionHook.h"
#include "engine/stream/StreamState.h"
#include "foundation/Timing.h"
#include "inference/ClassityUnit.h"
#include "inference/CodeDetectbase.h"
#include "inference/ImageResolutionBase.h"
#include "inference/LibWrapper.h"
#include "inference/ModelLoader.h"
#include "inference/NetworkTable.h"
#include "platform/SecureCopy.h"
#include "platform/VendorRoot.h"

#include <opencv2/imgproc.hpp>

#include <mutex>
#include <new>
#include <set>
#include <string>

// Sets up the engine and takes a frame from detection to its written results. RunQRCode wraps its
// arguments in a job, and RunScan detects codes, then hands over to RunStages, or to
// ScanWithoutRegions when no region was found. The stages share one FrameScan, whose regions and
// classes are matched by index. Init loads the models and allocates the detector's images, so it
// has to come before a scan; UnloadModels gives both back.
bool g_StopEngineFlag = false;

namespace {

constexpr int kExportLimit = 550;

// The wrapper keeps a pointer to its path, and wrappers outlive the engine's reference to them:
// keep every path the engine has handed out for the life of the library.
const char* AdapterLibraryPath()
{
	static std::mutex lock;
	// Inserting into a std::set does not move its other elements, so a pointer returned earlier
	// stays valid. The set is never deleted, which keeps the strings alive through static
	// destruction too. A path that is already stored gives back the same pointer.
	static std::set<std::string>* paths = new std::set<std::string>;
	std::lock_guard<std::mutex> guard(lock);
	return paths->insert(kx::platform::VendorPath("/lib64/libPmNNAdapter.so")).first->c_str();
}

void CopyClasses(const std::vector<int>& classes, std::vector<ImageResult>& regions)
{
	// Stops at the shorter list: with two classes and three regions, the third region keeps the
	// codeType it had.
	for (size_t i = 0; i < classes.size() && i < regions.size(); ++i)
		regions[i].codeType = classes[i];
}

} // namespace

// The constructor runs during static initialisation, so it obtains the units but leaves loading
// their models to Init.
QRCodeManager g_codeManager;

InferenceUnits& EngineUnits()
{
	return g_codeManager;
}

QRCodeManager::QRCodeManager()
{
	// Registers the address of the member, not its present value, so model loading sees whichever
	// wrapper Init puts there later.
	SetEngineLibWrapperSlot(&adapterLibrary);
	codeDetectUnit.reset(GetCodeDetect());
	imageResolutionUnit.reset(GetImageResolutionBase());
	codeClassityUnit.reset(GetCodeClassityBase());
	graphClassityUnit.reset(GetGraphClassityBase());
}

QRCodeManager::~QRCodeManager()
{
	codeDetectUnit.reset();
	imageResolutionUnit.reset();
	codeClassityUnit.reset();
	graphClassityUnit.reset();
	resizedFrame.release();
	paddedFrame.release();
	detectorInput.release();
	// adapterLibrary is destroyed after this body ends, so the slot has to give up its address
	// first.
	SetEngineLibWrapperSlot(nullptr);
}

// Returns -1 when the wrapper or a unit is missing, otherwise the sum of the four LoadModel
// results. A load that reports an error does not stop the later loads, and the working images are
// allocated even then.
int32_t QRCodeManager::Init()
{
	KX_LOGI("OcrManager::Init()");
	pm::LibWrapper* wrapper = new (std::nothrow) pm::LibWrapper(AdapterLibraryPath());
	if (!wrapper) {
		adapterLibrary.reset();
		KX_LOGE("%s() Load libPmNNAdapter failed", "Init");
		return -1;
	}
	// This has to precede the LoadModel calls below, which take the wrapper from this slot.
	adapterLibrary.reset(wrapper);
	KX_LOGD("%s() libPmNNAdapter successful loaded: %p", "Init", static_cast<void*>(wrapper));

	if (!codeDetectUnit) {
		KX_LOGE("codeDetectbase is null");
		return -1;
	}
	int32_t sum = codeDetectUnit->LoadModel();
	if (!imageResolutionUnit) {
		KX_LOGE("imageResolutionBase is null");
		return -1;
	}
	sum += imageResolutionUnit->LoadModel();
	if (!codeClassityUnit || !graphClassityUnit) {
		KX_LOGE("codeClassityBase is null");
		return -1;
	}
	sum += codeClassityUnit->LoadModel();
	sum += graphClassityUnit->LoadModel();

	const kx::net::Tensor& detectorIn = kx::net::kCodeDetect.input;
	// Both images have the detector's input size, one in 8-bit gray and one in floats.
	paddedFrame = cv::Mat::zeros(detectorIn.h, detectorIn.w, CV_8UC1);
	detectorInput = cv::Mat::zeros(detectorIn.h, detectorIn.w, CV_32FC1);
	return sum;
}

// Unloads the models but keeps the unit objects, so a later Init can load them again. Missing
// units are skipped and add nothing to the sum.
int32_t QRCodeManager::UnloadModels()
{
	int32_t sum = 0;
	if (codeDetectUnit)
		sum += codeDetectUnit->UnloadModel();
	if (imageResolutionUnit)
		sum += imageResolutionUnit->UnloadModel();
	if (codeClassityUnit)
		sum += codeClassityUnit->UnloadModel();
	if (graphClassityUnit)
		sum += graphClassityUnit->UnloadModel();
	// Drops the engine's reference after the units have unloaded; a network that still holds its
	// own keeps the wrapper alive.
	adapterLibrary.reset();
	kx::Streams().Clear(); // the last user leaves: no stream outlives it
	resizedFrame.release();
	paddedFrame.release();
	detectorInput.release();
	return sum;
}

int32_t QRCodeManager::RunQRCode(cv::Mat& image, std::vector<cv::Rect>& boxes, const QRRatioInfo& ratio,
                                 ZoomInfoResult& zoom, WarpInfo& warp, std::vector<QRInformation>& infos,
                                 CodeInfoResult* codeResult, CodePointLocationInfo& location)
{
	kx::FrameJob job{image, boxes, ratio, zoom, warp, infos, codeResult, location};
	kx::ScanOutcome outcome;
	const int32_t ret = RunScan(job, kx::FixedDecode(), outcome);
	// The job's values go back to the caller whatever ret is, so a failed scan still hands over
	// what the stages changed. codeResult needs no copy, being a pointer that was written through
	// directly.
	image = job.image;
	boxes = std::move(job.boxes);
	zoom = job.zoom;
	warp = job.warp;
	infos = std::move(job.infos);
	location = job.location;
	return ret;
}

int32_t QRCodeManager::RunScan(kx::FrameJob& job, const kx::DecodePolicy& policy, kx::ScanOutcome& outcome)
{
	kx::FrameScan frame;
	frame.frame = job.image;
	const kx::ScanRequest* request = policy.request();
	// A policy may have no request. smallCodes is then false, which also keeps the dereference of
	// request below from being reached.
	const bool smallCodes = request && request->has(KX_SCAN_SMALL_CODES);
	std::vector<kx::Candidate> cells;
	CodeDetectGraph graph;
	bool found = graph.QRCodeDetect(job.image, job.boxes, job.ratio, job.zoom, job.warp, job.infos, frame.crops,
	                                frame.regions, job.location, true, policy.keepsEveryRegion(), &frame.detection,
	                                smallCodes ? &cells : nullptr, kx::kSmallCodes.minScore)
	             != -1;
	outcome.detectorPasses = 1;
	if (smallCodes && !g_cancelRun.load()) {
		const int passes = DetectAtSeveralScales(frame, job, *request, std::move(cells), found);
		// A negative count means the frame was cancelled during the passes, so it ends here as a
		// frame without a code.
		if (passes < 0) {
			job.codeResult->codeFound = 0;
			return -1;
		}
		outcome.detectorPasses = passes;
	}
	if (!found) {
		// Cleared before the fallback, which writes the found state again if the policy's read
		// delivers something.
		job.codeResult->codeFound = 0;
		KX_LOGE("QRCodeDetect not detect code");
		return ScanWithoutRegions(frame, job, policy, outcome);
	}
	kx::WriteFound(job.zoom, job.codeResult);
	return RunStages(frame, job, policy, outcome);
}

int QRCodeManager::DetectAtSeveralScales(kx::FrameScan& frame, kx::FrameJob& job, const kx::ScanRequest& request,
                                         std::vector<kx::Candidate> cells, bool& found)
{
	const kx::TimeStamp start = kx::Now();
	const int passes = kx::DetectSmallCodes(frame, job, request, std::move(cells));
	// Added to the time of the whole frame's detection, not put in its place: 12 ms there and 30
	// ms here give 42.
	job.location.detectTime += static_cast<int64_t>(kx::ElapsedMs(start, kx::Now()));
	if (passes < 0 || found || frame.regions.empty())
		return passes;
	// The whole frame showed nothing the extra passes did not: region 0 is theirs.
	found = true;
	// The zoom is calculated from the first box alone, so job.boxes must hold region 0's box at
	// index 0 by now.
	std::vector<cv::Rect> zoomBoxes{job.boxes[0]};
	bool flag = false;
	CodeDetectPostprocesCalculator().zoomCalculate(job.image.cols, job.image.rows, zoomBoxes, job.ratio, job.zoom,
	                                               flag);
	if (job.location.cloudPictureFlag != 0 && job.location.cloudPicture && !frame.regions[0].image.empty())
		CodeDetectGraph::ExportCloudPicture(frame.regions[0], job.location);
	return passes;
}

int32_t QRCodeManager::RunStages(kx::FrameScan& frame, kx::FrameJob& job, const kx::DecodePolicy& policy,
                                 kx::ScanOutcome& outcome)
{
	CodeInfoResult* codeResult = job.codeResult;
	CodePointLocationInfo& location = job.location;
	Classify(frame, codeResult);
	const bool history = policy.keepsHistory();
	// The history calls have to bracket the stages: rectification and super-resolution replace
	// region images, and the notes find this out by comparing with what was recorded before.
	if (history)
		kx::NoteDetected(frame);
	if (job.warp.enabled) {
		CodeDetectPostprocesCalculator().warpQRProcess(frame.frame, job.boxes, job.warp, job.infos, frame.regions);
		if (job.warp.hasWarp)
			codeResult->hasWarp = 1;
	}
	if (history)
		kx::NoteRectified(frame);
	// Taken before Enhance, since the earlier sizes cannot be read from the regions afterwards.
	const std::vector<cv::Size> sizes = history ? kx::ImageSizes(frame) : std::vector<cv::Size>();
	// Still 0 when no region is left: detection succeeded and its records stand, but nothing is
	// decoded and outcome gets no read.
	if (!Enhance(frame, codeResult, location))
		return 0;
	if (history)
		kx::NoteEnhanced(frame, sizes);

	const kx::TimeStamp start = kx::Now();
	const kx::DecodeRun run = policy.decode(frame);
	kx::WriteDecoded(frame, run, policy.reportsRead(), start, codeResult, location);
	// Without reads the primary is a default RegionRead, whose found() is false.
	outcome.primary = frame.reads.empty() ? kx::RegionRead() : frame.reads[0];
	outcome.codes = std::move(frame.codes);
	outcome.regionCount = int32_t(frame.regions.size());
	outcome.regionsDecoded = frame.regionsDecoded;
	// Enhance ends the frame when it leaves no region, so there is a first one here.
	const ImageResult& first = frame.regions[0];
	outcome.primaryBox = cv::Rect(first.boxX, first.boxY, first.boxWidth, first.boxHeight);
	outcome.primaryType = first.codeType;
	processPointData(frame.regions, codeResult, location);
	return 0;
}

int32_t QRCodeManager::ScanWithoutRegions(kx::FrameScan& frame, kx::FrameJob& job, const kx::DecodePolicy& policy,
                                          kx::ScanOutcome& outcome)
{
	// A cancelled frame stays abandoned.
	if (!policy.readsWithoutRegions() || g_cancelRun.load())
		return -1;
	// With an empty region list the policy has just the frame itself to read.
	frame.regions.clear();
	const kx::TimeStamp start = kx::Now();
	const kx::DecodeRun run = policy.decode(frame);
	if (!run.delivers)
		return -1;
	kx::WriteFound(job.zoom, job.codeResult);
	kx::WriteDecoded(frame, run, policy.reportsRead(), start, job.codeResult, job.location);
	// Relies on delivers meaning that reads has at least one entry. primaryBox and primaryType
	// keep their defaults, as there is no region to describe.
	outcome.primary = frame.reads[0];
	outcome.codes = std::move(frame.codes);
	processPointData(frame.regions, job.codeResult, job.location);
	return 0;
}

void QRCodeManager::Classify(kx::FrameScan& frame, CodeInfoResult* codeResult)
{
	const kx::TimeStamp start = kx::Now();
	// A stream's look where its codes were has classified them already.
	if (frame.classes.empty())
		frame.classes = noMediapipe::CodeClassityCalculator().InferenceProcess(frame.crops);
	// Logged but not fatal: the regions keep their present codeType and the scan goes on.
	if (frame.classes.empty())
		KX_LOGE("classityRet is empty!");
	kx::WriteClasses(frame, codeResult);
	CopyClasses(frame.classes, frame.regions);
	kx::lastStepDuration = kx::LogStepTime("Time of codeClassify is", start);
}

bool QRCodeManager::Enhance(kx::FrameScan& frame, CodeInfoResult* codeResult, CodePointLocationInfo& location)
{
	const kx::TimeStamp start = kx::Now();
	frame.regions = noMediapipe::ImageResolutionInferenceCalculator().ImageResolution(frame.regions);
	if (frame.regions.empty()) {
		KX_LOGE("resolutionImgs is empty!");
		return false;
	}
	kx::WriteSuperResolution(frame, codeResult, location);
	kx::lastStepDuration = kx::LogStepTime("Time of ImageResolution is", start);
	// The region list was replaced above, so the classes are assigned again, before the hook is
	// shown the regions.
	CopyClasses(frame.classes, frame.regions);
	kx::ShowRegions(frame.regions);
	return true;
}

// On -1 classResult is left untouched. The picture is exported for class 0 alone, and the return
// value tells of the classification, not of the export.
int32_t QRCodeManager::RunGraphClassify(cv::Mat& image, int32_t* classResult, Beta1thInfo* pictureInfo)
{
	int result = noMediapipe::GraphClassityCalculator().InferenceProcess(image);
	if (result == -1)
		return -1;
	*classResult = result;
	if (pictureInfo && result == 0 && pictureInfo->needPicture)
		getBase64Img(image, pictureInfo->cloudPicture, &pictureInfo->pictureWidth, &pictureInfo->pictureHeight);
	return 0;
}

// Like the three methods after it, replaces the unit with a newly obtained one and returns whether
// there is one; it does not load the model.
int32_t QRCodeManager::InitCodeDetectbase()
{
	codeDetectUnit.reset(GetCodeDetect());
	return codeDetectUnit ? 0 : -1;
}

int32_t QRCodeManager::InitImageResolutionbase()
{
	imageResolutionUnit.reset(GetImageResolutionBase());
	return imageResolutionUnit ? 0 : -1;
}

int32_t QRCodeManager::InitCodeClassityBase()
{
	codeClassityUnit.reset(GetCodeClassityBase());
	return codeClassityUnit ? 0 : -1;
}

int32_t QRCodeManager::InitGraphClassityBase()
{
	graphClassityUnit.reset(GetGraphClassityBase());
	return graphClassityUnit ? 0 : -1;
}

void QRCodeManager::SetStopEngineFlag(bool flag)
{
	g_StopEngineFlag = flag;
}

void QRCodeManager::processPointData(std::vector<ImageResult> regions, const CodeInfoResult* codeResult,
                                     CodePointLocationInfo& location)
{
	kx::WriteLocation(regions, codeResult, location);
}

int32_t QRCodeManager::getBase64Img(const cv::Mat& picture, uint8_t* buffer, int32_t* width, int32_t* height)
{
	// Shares the pixels of picture. When the size differs, cv::resize gives exported a buffer of
	// its own, so the caller's image is not changed.
	cv::Mat exported = picture;
	const cv::Size size = SizeWithinLimit(picture.cols, picture.rows, kExportLimit);
	if (size != picture.size()) {
		KX_LOGI("RunGraphClassify newWidth is %d, newHeight is %d", size.width, size.height);
		if (size.width < 1 || size.height < 1)
			return -1; // too elongated to scale: nothing to export
		cv::resize(picture, exported, size, 0, 0, cv::INTER_LINEAR);
	}
	if (exported.empty() || exported.type() != CV_8UC1)
		return -1;
	std::string text = GrayPictureText(exported);
	if (!buffer || text.empty())
		return -1;
	// The caller sized the buffer for the largest export; the text never exceeds it.
	if (kx::memcpy_s(buffer, text.size(), text.data(), text.size()) != 0) {
		KX_LOGE("memcpy_s cloudPicture Fail");
		return -1;
	}
	// Reports the size of the exported image, which may be smaller than picture. Both values are
	// written after the copy has succeeded, so a failure leaves them as they were.
	if (width)
		*width = exported.cols;
	if (height)
		*height = exported.rows;
	return 0;
}
