// SPDX-License-Identifier: Apache-2.0
#include "engine/QRCodeManager.h"

#include "calculators/CodeClassityCalculator.h"
#include "calculators/ImageResolutionInferenceCalculator.h"
#include "calculators/GraphClassityCalculator.h"
#include "decode/RegionDecode.h"
#include "detection/CodeDetectGraph.h"
#include "detection/CodeDetectPostprocesCalculator.h"
#include "foundation/PictureExport.h"
#include "foundation/Log.h"
#include "engine/ExtendedScan.h"
#include "engine/RegionHook.h"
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

bool g_StopEngineFlag = false;

namespace {

constexpr size_t kMaxDecodedText = sizeof(CodeInfoResult::deCodeResult);
constexpr int kExportLimit = 550;

// The wrapper keeps a pointer to its path, and wrappers outlive the engine's reference to them:
// keep every path the engine has handed out for the life of the library.
const char* AdapterLibraryPath()
{
	static std::mutex lock;
	static std::set<std::string>* paths = new std::set<std::string>;
	std::lock_guard<std::mutex> guard(lock);
	return paths->insert(kx::platform::VendorPath("/lib64/libPmNNAdapter.so")).first->c_str();
}

void CopyClasses(const std::vector<int>& classes, std::vector<ImageResult>& regions)
{
	for (size_t i = 0; i < classes.size() && i < regions.size(); ++i)
		regions[i].codeType = classes[i];
}

} // namespace

QRCodeManager g_codeManager;

InferenceUnits& EngineUnits()
{
	return g_codeManager;
}

QRCodeManager::QRCodeManager()
{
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
	SetEngineLibWrapperSlot(nullptr);
}

int32_t QRCodeManager::Init()
{
	KX_LOGI("OcrManager::Init()");
	pm::LibWrapper* wrapper = new (std::nothrow) pm::LibWrapper(AdapterLibraryPath());
	if (!wrapper) {
		adapterLibrary.reset();
		KX_LOGE("%s() Load libPmNNAdapter failed", "Init");
		return -1;
	}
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
	paddedFrame = cv::Mat::zeros(detectorIn.h, detectorIn.w, CV_8UC1);
	detectorInput = cv::Mat::zeros(detectorIn.h, detectorIn.w, CV_32FC1);
	return sum;
}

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
	adapterLibrary.reset();
	resizedFrame.release();
	paddedFrame.release();
	detectorInput.release();
	return sum;
}

int32_t QRCodeManager::RunQRCode(cv::Mat& image, std::vector<cv::Rect>& boxes, const QRRatioInfo& ratio,
                                 ZoomInfoResult& zoom, WarpInfo& warp, std::vector<QRInformation>& infos,
                                 CodeInfoResult* codeResult, CodePointLocationInfo& location)
{
	return RunScan(image, boxes, ratio, zoom, warp, infos, codeResult, location, nullptr);
}

int32_t QRCodeManager::RunQRCodeExtended(cv::Mat& image, std::vector<cv::Rect>& boxes, const QRRatioInfo& ratio,
                                         ZoomInfoResult& zoom, WarpInfo& warp, std::vector<QRInformation>& infos,
                                         CodeInfoResult* codeResult, CodePointLocationInfo& location,
                                         kx::ExtendedScan& scan)
{
	return RunScan(image, boxes, ratio, zoom, warp, infos, codeResult, location, &scan);
}

int32_t QRCodeManager::RunScan(cv::Mat& image, std::vector<cv::Rect>& boxes, const QRRatioInfo& ratio,
                               ZoomInfoResult& zoom, WarpInfo& warp, std::vector<QRInformation>& infos,
                               CodeInfoResult* codeResult, CodePointLocationInfo& location, kx::ExtendedScan* scan)
{
	CodeDetectGraph graph;
	std::vector<cv::Mat> crops;
	std::vector<ImageResult> regions;
	int32_t found = graph.QRCodeDetect(image, boxes, ratio, zoom, warp, infos, crops, regions, location, true);
	if (found == -1) {
		codeResult->codeFound = 0;
		KX_LOGE("QRCodeDetect not detect code");
		return -1;
	}
	codeResult->codeFound = 1;
	codeResult->zoomRatio = 1.0f / zoom.bestZoom;

	kx::TimeStamp start = kx::Now();
	std::vector<int> classes = noMediapipe::CodeClassityCalculator().InferenceProcess(crops);
	if (classes.empty()) {
		KX_LOGE("classityRet is empty!");
	} else {
		codeResult->codeType = classes[0];
		CopyClasses(classes, regions);
	}
	kx::lastStepDuration = kx::LogStepTime("Time of codeClassify is", start);
	// Recovery retries the crop as detection cut it; rectification and super-resolution replace it.
	const cv::Mat crop = scan && !regions.empty() ? regions[0].image : cv::Mat();

	if (warp.enabled) {
		CodeDetectPostprocesCalculator().warpQRProcess(image, boxes, warp, infos, regions);
		if (warp.hasWarp)
			codeResult->hasWarp = 1;
	}

	start = kx::Now();
	regions = noMediapipe::ImageResolutionInferenceCalculator().ImageResolution(regions);
	if (regions.empty()) {
		KX_LOGE("resolutionImgs is empty!");
		return 0;
	}
	if (regions[0].decodeHeight == kx::net::kSuperResolution.outputs[0].h) {
		codeResult->superResolution = 1;
		location.superResolution = 1;
	}
	kx::lastStepDuration = kx::LogStepTime("Time of ImageResolution is", start);
	CopyClasses(classes, regions);
	kx::ShowRegions(regions);

	start = kx::Now();
	if (scan && scan->flags != 0)
		DecodeExtended(regions[0], crop, *scan, codeResult, location, start);
	else if (codeResult->codeType == kx::kCodeTypeQr)
		DecodeRegions(regions, codeResult, location, start);
	if (scan && scan->flags == 0 && !regions[0].text.empty()) {
		scan->text = regions[0].text;
		scan->format = regions[0].format;
		scan->step = KX_STEP_PIPELINE;
	}

	processPointData(regions, codeResult, location);
	return 0;
}

void QRCodeManager::DecodeRegions(std::vector<ImageResult>& regions, CodeInfoResult* codeResult,
                                  CodePointLocationInfo& location, const kx::TimeStamp& start)
{
	for (size_t i = 0; i < regions.size(); ++i) {
		if (!regions[i].image.isContinuous())
			regions[i].image = regions[i].image.clone();
		kx::DecodedText read;
		if (!kx::DecodeRegionImage(regions[i].image, kx::PipelineHints(), read))
			continue;
		regions[i].text = read.text;
		regions[i].format = read.format;
		KX_LOGD("the index of %d code string is %s", static_cast<int>(i), regions[i].text.c_str());
	}

	if (regions[0].codeType == kx::kCodeTypeQr)
		LogDecodeTime(location, start);
	CopyText(regions[0].text, codeResult);
}

void QRCodeManager::DecodeExtended(ImageResult& region, const cv::Mat& crop, kx::ExtendedScan& scan,
                                   CodeInfoResult* codeResult, CodePointLocationInfo& location,
                                   const kx::TimeStamp& start)
{
	if (!region.image.isContinuous())
		region.image = region.image.clone();
	const bool read = kx::DecodeExtended(region, crop, scan);
	LogDecodeTime(location, start);
	if (!read)
		return;
	// The records describe what was read: its class, and whether it was the super-resolved image.
	codeResult->codeType = region.codeType;
	if (!scan.fromRegionImage) {
		codeResult->superResolution = 0;
		location.superResolution = 0;
	}
	CopyText(region.text, codeResult);
}

void QRCodeManager::LogDecodeTime(CodePointLocationInfo& location, const kx::TimeStamp& start)
{
	kx::lastStepDuration = kx::LogStepTime("Time of ReadBarcodes is", start);
	location.decodeTime = static_cast<int32_t>(kx::lastStepDuration);
	location.decodeTime2 = location.decodeTime;
}

void QRCodeManager::CopyText(const std::string& text, CodeInfoResult* codeResult)
{
	KX_LOGI("deCodeResult size() is %d", static_cast<int>(text.size()));
	if (text.size() > kMaxDecodedText) {
		// A cut text would hand the caller a corrupted payload: report it as not decoded.
		KX_LOGE("deCodeResult is longer than %d bytes, not copied", static_cast<int>(kMaxDecodedText));
	} else if (!text.empty()) {
		kx::memcpy_s(codeResult->deCodeResult, kMaxDecodedText, text.data(), text.size());
		codeResult->deCodeResultLen = static_cast<int32_t>(text.size());
	}
	KX_LOGD("deCodeResult is %s", text.c_str());
}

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
	location.noCode = true;
	if (!regions.empty()) {
		const ImageResult& r = regions[0];
		location.coordinateX = r.cropX;
		location.coordinateY = r.cropY;
		location.width = r.cropWidth;
		location.height = r.cropHeight;
		location.superWidth = r.decodeWidth;
		location.superHeight = r.decodeHeight;
		location.codeType = r.codeType;
		location.noCode = false;
		location.codeWidth = r.cropWidth;
		location.codeHeight = r.cropHeight;
	}
	location.notDecoded = true;
	if (codeResult->deCodeResultLen != 0) {
		location.decodeSuccess = 1;
		location.decodeSuccess2 = 1;
		location.notDecoded = false;
		if (!regions.empty() && regions[0].codeType != kx::kCodeTypeQr) {
			location.cloudPictureWidth = 0;
			location.cloudPictureHeight = 0;
		}
	}
	location.hasWarp = codeResult->hasWarp;
	location.reserved1 = 0;
	location.reserved2 = 0;
}

int32_t QRCodeManager::getBase64Img(const cv::Mat& picture, uint8_t* buffer, int32_t* width, int32_t* height)
{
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
	if (width)
		*width = exported.cols;
	if (height)
		*height = exported.rows;
	return 0;
}
