// SPDX-License-Identifier: Apache-2.0
#include "engine/LocationReport.h"
#include "foundation/Log.h"
#include "platform/SecureCopy.h"

namespace kx {

// Turns a scan's location record into the text and number fields of the caller's record.
// LocationText formats the coordinates, and processPointData2String passes that and the other
// texts through CopyText, which logs a failed copy and makes the conversion end with -1. The
// fields are filled in a fixed order, so a failure leaves the earlier ones already written.
std::string LocationText(const CodePointLocationInfo& info)
{
	return "score:0,coordinatex:" + std::to_string(info.coordinateX)
	       + ",coordinatey:" + std::to_string(info.coordinateY) + ",width:" + std::to_string(info.width)
	       + ",height:" + std::to_string(info.height) + ",superwidth:" + std::to_string(info.superWidth)
	       + ",superheight:" + std::to_string(info.superHeight) + ",category:" + std::to_string(info.codeType);
}

namespace {

// N is deduced from the array argument, so the limit always is the field's own size. The copy
// covers text.size() characters without a terminating zero.
template <size_t N>
bool CopyText(char (&field)[N], const std::string& text, const char* failure)
{
	if (memcpy_s(field, N, text.data(), text.size()) == 0)
		return true;
	KX_LOGE("%s", failure);
	return false;
}

} // namespace

} // namespace kx

int32_t processPointData2String(const CodePointLocationInfo& info, PointLocationInfo* out)
{
	using namespace kx;
	if (!out)
		return -1;

	const std::string location = LocationText(info);
	if (!CopyText(out->qrCodeDetectResult, location, "fail to memcpy_s qrCodeDetectResult"))
		return -1;
	KX_LOGI("processPointData2String qrCodeDetectResult is %s", location.c_str());
	out->qrCodeDetectResultLen = static_cast<uint32_t>(location.size());
	out->noCode = info.noCode ? 1 : 0;

	const std::string& typeName = CodeTypeNameOf(info.codeType);
	// The count is zero or one, never more, even for a frame with several codes: a type name of
	// ABC gives "all:1;ABC:1".
	const std::string count = info.noCode ? std::string("all:0") : "all:1;" + typeName + ":1";
	if (!CopyText(out->qrCodeDetectQrCodeNum, count, "fail to memcpy_s qrCodeDetectQrCodeNum"))
		return -1;

	out->detectTime = info.detectTime;

	KX_LOGI("codeType is %s", typeName.c_str());
	if (!CopyText(out->codeType, typeName, "fail to memcpy_s codeType"))
		return -1;

	out->spaceMark = 0x20;
	out->constantOne = 1;
	out->codeTypeLen = static_cast<uint32_t>(typeName.size());
	out->notDecoded = info.notDecoded ? 1 : 0;
	out->decodeSuccess = info.decodeSuccess;
	out->decodeSuccess2 = info.decodeSuccess2;
	out->decodeTime = static_cast<int64_t>(info.decodeTime);
	out->decodeTime2 = static_cast<int64_t>(info.decodeTime2);

	if (!CopyText(out->decode3rdSdkType, std::string("None"), "fail to memcpy_s decode3rdSdkType"))
		return -1;
	// The length of "None" as copied above; the two must change together.
	out->decode3rdSdkTypeLen = 4;
	out->hasWarp = info.hasWarp;
	out->reserved1 = info.reserved1;
	out->reserved2 = info.reserved2;

	// Width first, then height, with a bare comma: 120 and 80 give "120,80".
	const std::string size = std::to_string(info.codeWidth) + "," + std::to_string(info.codeHeight);
	KX_LOGI("codeSize is %s", size.c_str());
	if (!CopyText(out->codeSize, size, "fail to memcpy_s codeSize"))
		return -1;

	out->cloudPictureWidth = info.cloudPictureWidth;
	out->cloudPictureHeight = info.cloudPictureHeight;
	out->superResolution = info.superResolution;
	return 0;
}
