/* SPDX-License-Identifier: Apache-2.0 */
/* The library is built with hidden visibility: only what carries KX_EXPORT is seen by its callers
 * (the C functions and flags of these headers, and the engine's named classes). */
#ifndef KX_SCAN_CODE_EXPORT_H
#define KX_SCAN_CODE_EXPORT_H

#if defined(__GNUC__)
#define KX_EXPORT __attribute__((visibility("default")))
#else
#define KX_EXPORT
#endif

#endif
