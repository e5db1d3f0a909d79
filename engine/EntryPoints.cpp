// SPDX-License-Identifier: Apache-2.0
// The four C entry points: argument checks, the engine lock, the user count and the timings.
#include "KXScanCode.h"
#include "engine/FrameJob.h"
#include "engine/extended/ExtendedDecode.h"
#include "engine/extended/ExtendedRecords.h"
#include "engine/LocationReport.h"
#include "foundation/Log.h"
#include "engine/QRCodeManager.h"
#include "foundation/TicketLock.h"
#include "foundation/Timing.h"
#include "platform/SecureCopy.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <exception>
#include <mutex>

// Serialises C callers onto one engine object, g_codeManager: Init hands out its address as the
// handle, and the frame and unload calls accept no other. Process and ProcessExtended check their
// arguments, then share ScanFrame, which copies the frame, runs the scan and converts the location
// record; the extended call also delivers a report. userCount ties Init to DeInit, so the models
// are unloaded only when the last counted user leaves. Exceptions thrown while loading, scanning,
// classifying or unloading end as -1 instead of crossing the C boundary.
std::atomic<bool> g_cancelRun{false};
KX_EXPORT int32_t gFrameCount = 0;

namespace {

// First come, first served: a thread calling Process back to back must not keep an Init waiting.
kx::TicketLock engineMutex;
// Changed only with engineMutex held, which makes DeInit's test, decrement and second test one
// step.
std::atomic<int32_t> userCount{0};

// Frames beyond these are no camera's, and their sizes would overflow the copy.
constexpr int32_t kMaxFrameSide = KX_MAX_FRAME_SIDE;
constexpr int64_t kMaxFramePixels = KX_MAX_FRAME_PIXELS;
// Stops the build if the header's limits move away from 32768 a side and 134217728 pixels.
static_assert(kMaxFrameSide == 1 << 15 && kMaxFramePixels == int64_t(1) << 27, "the limits the header states");

bool FrameArgumentsValid(const uint8_t* frameData, int32_t width, int32_t height, int32_t reserved1, int32_t reserved2,
                         const void* result)
{
	if (!frameData || !result || width <= 0 || height <= 0 || reserved1 == 0 || reserved2 == 0)
		return false;
	// Both limits bind: 32768 by 4096 is exactly 2^27 pixels and passes, while 32768 by 4097 is
	// refused although each side is allowed.
	return width <= kMaxFrameSide && height <= kMaxFrameSide && int64_t(width) * height <= kMaxFramePixels;
}

// Compares the address without dereferencing the handle, so null or a foreign pointer simply gives
// nullptr.
QRCodeManager* Engine(KXScanCodeHandle handle)
{
	return handle == static_cast<void*>(&g_codeManager) ? &g_codeManager : nullptr;
}

// Expects width * height bytes with no padding between rows, in a size FrameArgumentsValid has
// passed. A new Mat is continuous, so a single memcpy fills it.
cv::Mat CopyFrame(const uint8_t* frameData, int32_t width, int32_t height)
{
	cv::Mat image(height, width, CV_8UC1);
	memcpy(image.data, frameData, static_cast<size_t>(width) * static_cast<size_t>(height));
	return image;
}

void LogException(const char* function, const char* what)
{
	KX_LOGE("%s() failed with an exception: %s", function, what);
}

// The one choice between the two scans: a stream's frame with the stream option, otherwise the
// stateless scan under the request's policy.
int32_t RunRequest(QRCodeManager& engine, kx::FrameJob& job, const kx::ScanRequest& request, kx::ScanOutcome& outcome)
{
	if (request.has(KX_SCAN_STREAM))
		return engine.RunStreamScan(job, request, outcome);
	return engine.RunScan(job, *kx::PolicyFor(request), outcome);
}

// The scan behind Process and ProcessExtended, as the request asks (Process asks for nothing beyond
// the fixed steps); the engine lock is held.
int32_t ScanFrame(const char* function, KXScanCodeHandle handle, const uint8_t* frameData, int32_t width,
                  int32_t height, CodeInfoResult* codeResult, PointLocationInfo* locationInfo,
                  const kx::ScanRequest& request, kx::ScanOutcome& outcome)
{
	// The copy is inside the try as well, since OpenCV reports a failed allocation by throwing.
	try {
		kx::FrameJob job;
		job.image = CopyFrame(frameData, width, height);
		kx::TimeStamp totalStart = kx::Now();
		if (job.image.empty()) {
			KX_LOGE("input image is null.");
			return -1;
		}
		// For Process this is the only handle check; ProcessExtended has already made it.
		QRCodeManager* engine = Engine(handle);
		if (!engine) {
			KX_LOGE("input handle is null or size invalid.");
			return -1;
		}

		kx::TimeStamp start = kx::Now();
		job.codeResult = codeResult;
		if (locationInfo) {
			// These two fields are the only ones read from the caller's record before the scan.
			job.location.cloudPictureFlag = locationInfo->cloudPictureFlag;
			job.location.cloudPicture = locationInfo->cloudPicture;
		}

		int32_t ret = RunRequest(*engine, job, request, outcome);
		kx::LogStepTime("RunQRCode cost Time", start);
		// Done whatever ret says, so an error code still comes with a converted record; an
		// exception skips this step.
		if (locationInfo)
			processPointData2String(job.location, locationInfo);

		KX_LOGI("has Warp is %d", job.warp.hasWarp ? 1 : 0);
		kx::LogStepTime("process total cost Time", totalStart);
		KX_LOGI("%s() leave", function);
		return ret;
	} catch (const std::exception& e) {
		LogException(function, e.what());
	} catch (...) {
		LogException(function, "unknown");
	}
	return -1;
}

// ProcessExtended's checks, in Process's order, each refusal logged.
bool ExtendedArgumentsValid(KXScanCodeHandle handle, const uint8_t* frameData, int32_t width, int32_t height,
                            int32_t reserved1, int32_t reserved2, const CodeInfoResult* codeResult,
                            const KXScanOptions* options, const KXScanReport* report)
{
	// locationInfo is not among the checks because ScanFrame accepts it as null.
	if (!FrameArgumentsValid(frameData, width, height, reserved1, reserved2, codeResult)) {
		KX_LOGE("input framebuffer is Err.");
		return false;
	}
	if (!kx::ExtendedRecordsValid(options, report))
		return false;
	if (!Engine(handle)) {
		KX_LOGE("input handle is null or size invalid.");
		return false;
	}
	return true;
}

} // namespace

extern "C" int32_t Init(KXScanCodeHandle* outHandle)
{
	std::lock_guard<kx::TicketLock> guard(engineMutex);
	KX_LOGI("%s() enter", "Init");
	kx::TimeStamp start = kx::Now();
	int32_t ret = -1;
	try {
		// The handle is given out before loading, so it is set even when Init then fails. A null
		// outHandle does not prevent the loading.
		if (outHandle)
			*outHandle = &g_codeManager;
		ret = g_codeManager.Init();
	} catch (const std::exception& e) {
		LogException("Init", e.what());
	} catch (...) {
		LogException("Init", "unknown");
	}
	// Counted whatever ret holds, so a failed Init also takes one DeInit to balance.
	userCount.fetch_add(1);
	gFrameCount = 0;
	kx::LogStepTime("Time of Init is ", start);
	KX_LOGI("%s() leave, init ret is %d", "Init", ret);
	return ret;
}

extern "C" int32_t Process(KXScanCodeHandle handle, const uint8_t* frameData, int32_t width, int32_t height,
                           int32_t reserved1, int32_t reserved2, CodeInfoResult* codeResult,
                           PointLocationInfo* locationInfo)
{
	KX_LOGI("%s() enter", "Process");
	// Taken before the argument checks, so even a call that will be refused waits its turn.
	std::lock_guard<kx::TicketLock> guard(engineMutex);
	if (!FrameArgumentsValid(frameData, width, height, reserved1, reserved2, codeResult)) {
		KX_LOGE("input framebuffer is Err.");
		return -1;
	}
	kx::ScanOutcome outcome;
	return ScanFrame("Process", handle, frameData, width, height, codeResult, locationInfo, kx::ScanRequest(), outcome);
}

extern "C" int32_t ProcessExtended(KXScanCodeHandle handle, const uint8_t* frameData, int32_t width, int32_t height,
                                   int32_t reserved1, int32_t reserved2, CodeInfoResult* codeResult,
                                   PointLocationInfo* locationInfo, const KXScanOptions* options, KXScanReport* report)
{
	KX_LOGI("%s() enter", "ProcessExtended");
	std::lock_guard<kx::TicketLock> guard(engineMutex);
	// This must come before RequestOf, which works from options. A refusal is passed to report as
	// well as returned.
	if (!ExtendedArgumentsValid(handle, frameData, width, height, reserved1, reserved2, codeResult, options, report)) {
		kx::DeliverRefusal(report);
		return -1;
	}
	const kx::ScanRequest request = kx::RequestOf(options);
	kx::ScanOutcome outcome;
	const int32_t ret =
		ScanFrame("ProcessExtended", handle, frameData, width, height, codeResult, locationInfo, request, outcome);
	// Runs for a failed scan too, with whatever outcome holds by then, and still under the engine
	// lock.
	kx::Deliver(outcome, options, report);
	return ret;
}

extern "C" int32_t GraphClassifyProcess(KXScanCodeHandle handle, const uint8_t* frameData, int32_t width,
                                        int32_t height, int32_t reserved1, int32_t reserved2, int32_t* classResult,
                                        Beta1thInfo* pictureInfo)
{
	KX_LOGI("%s() enter", "GraphClassifyProcess");
	std::lock_guard<kx::TicketLock> guard(engineMutex);
	kx::TimeStamp start = kx::Now();
	// The handle is checked before the frame, the reverse of Process, so when both are wrong the
	// handle error is the one logged.
	QRCodeManager* engine = Engine(handle);
	if (!engine) {
		KX_LOGE("input handle is null or size invalid.");
		return -1;
	}
	if (!FrameArgumentsValid(frameData, width, height, reserved1, reserved2, classResult)) {
		KX_LOGE("input framebuffer is Err.");
		return -1;
	}
	try {
		cv::Mat image = CopyFrame(frameData, width, height);
		if (image.empty()) {
			KX_LOGE("input image is null.");
			return -1;
		}
		int32_t ret = engine->RunGraphClassify(image, classResult, pictureInfo);
		kx::LogStepTime("GraphClassifyProcess total cost Time", start);
		return ret;
	} catch (const std::exception& e) {
		LogException("GraphClassifyProcess", e.what());
	} catch (...) {
		LogException("GraphClassifyProcess", "unknown");
	}
	return -1;
}

extern "C" int32_t DeInit(KXScanCodeHandle handle)
{
	KX_LOGI("%s() enter", "DeInit");
	std::lock_guard<kx::TicketLock> guard(engineMutex);
	QRCodeManager* engine = Engine(handle);
	if (!engine) {
		KX_LOGE("input handle is null or size invalid.");
		return -1;
	}
	// A DeInit without its Init must not take the models from the users still counted.
	if (userCount.load() <= 0) {
		KX_LOGE("DeInit() without a user: nothing to unload");
		return -1;
	}
	// The count drops before the unload and is not restored if that fails; a further DeInit is
	// then refused until another Init.
	userCount.fetch_sub(1);
	// After three Init calls, the first two DeInit calls leave 2 and 1 and return 0 with the
	// models still loaded; the third leaves 0 and unloads.
	if (userCount.load() >= 1) {
		KX_LOGD("There is another user, don't unload now!");
		return 0;
	}
	kx::TimeStamp start = kx::Now();
	int32_t ret = -1;
	try {
		ret = engine->UnloadModels();
	} catch (const std::exception& e) {
		LogException("DeInit", e.what());
	} catch (...) {
		LogException("DeInit", "unknown");
	}
	kx::LogStepTime("Total Unload Time", start);
	KX_LOGI("unloadModel ret: %d", ret);
	KX_LOGI("%s() leave", "DeInit");
	return ret;
}

// Takes no lock and needs no Init. The text is a string literal fixed when this source was
// compiled, so the caller must not free it.
extern "C" const char* GetCompileTime(void)
{
	return "KXScanCode " __DATE__ " " __TIME__;
}
