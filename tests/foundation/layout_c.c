/* SPDX-License-Identifier: Apache-2.0 */
/* The record layout as a C compiler sees the public header. */
#include "KXScanCode.h"

/* Reports record sizes and field offsets as a C compiler computes them, so that a C++ test can
   compare them with fixed numbers. The values travel as a flat array without labels, so position
   alone tells which field a number belongs to. */
#define FIELD(T, f) offsetof(T, f)

size_t kx_c_layout(size_t* out, size_t max)
{
	/* Each record's size comes first, then its offsets. Adding, removing or moving an entry shifts
	   the later ones, and the expected table must follow. */
	const size_t values[] = {
		sizeof(CodeInfoResult),
		FIELD(CodeInfoResult, codeType),
		FIELD(CodeInfoResult, superResolution),
		FIELD(CodeInfoResult, hasWarp),
		FIELD(CodeInfoResult, zoomRatio),
		FIELD(CodeInfoResult, deCodeResult),
		FIELD(CodeInfoResult, deCodeResultLen),
		sizeof(PointLocationInfo),
		FIELD(PointLocationInfo, qrCodeDetectResultLen),
		FIELD(PointLocationInfo, noCode),
		FIELD(PointLocationInfo, qrCodeDetectQrCodeNum),
		FIELD(PointLocationInfo, detectTime),
		FIELD(PointLocationInfo, codeType),
		FIELD(PointLocationInfo, codeTypeLen),
		FIELD(PointLocationInfo, spaceMark),
		FIELD(PointLocationInfo, constantOne),
		FIELD(PointLocationInfo, notDecoded),
		FIELD(PointLocationInfo, decodeSuccess),
		FIELD(PointLocationInfo, decodeSuccess2),
		FIELD(PointLocationInfo, decodeTime),
		FIELD(PointLocationInfo, decodeTime2),
		FIELD(PointLocationInfo, decode3rdSdkType),
		FIELD(PointLocationInfo, decode3rdSdkTypeLen),
		FIELD(PointLocationInfo, hasWarp),
		FIELD(PointLocationInfo, reserved1),
		FIELD(PointLocationInfo, reserved2),
		FIELD(PointLocationInfo, codeSize),
		FIELD(PointLocationInfo, cloudPictureFlag),
		FIELD(PointLocationInfo, cloudPicture),
		FIELD(PointLocationInfo, cloudPictureWidth),
		FIELD(PointLocationInfo, cloudPictureHeight),
		FIELD(PointLocationInfo, superResolution),
		sizeof(Beta1thInfo),
		FIELD(Beta1thInfo, cloudPicture),
		FIELD(Beta1thInfo, pictureWidth),
		FIELD(Beta1thInfo, pictureHeight),
	};
	size_t n = sizeof(values) / sizeof(values[0]);
	for (size_t i = 0; i < n && i < max; ++i)
		out[i] = values[i];
	/* Returns the full count even when max cut the copy short, so a caller can notice a buffer
	   that was too small. */
	return n;
}
