/* SPDX-License-Identifier: Apache-2.0 */
/* Diagnostics for tools that want to show what the engine saw. Not needed by camera apps. */
#ifndef KX_SCAN_CODE_DIAG_H
#define KX_SCAN_CODE_DIAG_H

#include "KXScanCodeExport.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One code region as it goes to decoding: after classification, rectification and
 * super-resolution. Frame coordinates; the pixels are valid only during the call. */
typedef struct KXRegionInfo
{
	int32_t index;
	int32_t boxX, boxY, boxWidth, boxHeight;     /* the detection box */
	int32_t cropX, cropY, cropWidth, cropHeight; /* the enlarged crop */
	int32_t codeType;
	int32_t superResolved;
	int32_t rectified;
	const uint8_t* pixels; /* 8-bit gray, rows of width bytes; null when the region image is empty */
	int32_t width, height;
} KXRegionInfo;

typedef void (*KXRegionHook)(const KXRegionInfo* region, void* user);

/* Calls hook for every region of every later Process call, on the calling thread; null removes it. */
KX_EXPORT void KXSetRegionHook(KXRegionHook hook, void* user);

#ifdef __cplusplus
}
#endif

#endif
