/* SPDX-License-Identifier: Apache-2.0 */
/* Host stand-ins for what the phone provides: where log messages go, where the adapter and the
 * models are looked up.
 * On Android the messages go to the system log and this API does nothing. */
#ifndef KX_HOST_PLATFORM_H
#define KX_HOST_PLATFORM_H

#include "KXScanCodeExport.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum KXLogSinkKind
{
	KX_LOG_SINK_STDERR = 0, /* one logcat-like line per message (the default) */
	KX_LOG_SINK_FILE = 1,   /* the same lines appended to a file */
	KX_LOG_SINK_NONE = 2,   /* messages are dropped */
	KX_LOG_SINK_CALLBACK = 3
};

typedef void (*KXLogCallback)(int priority, const char* tag, const char* message, void* user);

/* Chooses the sink; path is used by KX_LOG_SINK_FILE only. Returns 0, or -1 when the file
 * cannot be opened (the sink is then unchanged). Without a call the environment variable
 * KX_LOG decides: "stderr", "none" or "file:PATH". */
KX_EXPORT int KXLogSetSink(int kind, const char* path);

/* Sends every message to cb (null restores standard error). */
KX_EXPORT void KXLogSetCallback(KXLogCallback cb, void* user);

/* The folder Init looks in for lib64/libPmNNAdapter.so and the model files under etc/KXscanCode,
 * as it would look now: the root KXSetVendorRoot chose, else KX_VENDOR_ROOT when set, else
 * KXScanCode/vendor beside the library ("/odm" on the phone). Writes it zero-terminated when
 * capacity exceeds its length; returns its length. */
KX_EXPORT size_t KXGetVendorRoot(char* buffer, size_t capacity);

/* Chooses that folder for the Init calls that follow (the models already loaded stay until the last
 * DeInit); null or "" goes back to KX_VENDOR_ROOT and the default. The bindings' models-folder
 * setting; the phone's root is fixed. */
KX_EXPORT void KXSetVendorRoot(const char* root);

#ifdef __cplusplus
}
#endif

#endif
