/* SPDX-License-Identifier: Apache-2.0 */
/* KXScanCode: finds, classifies, rectifies, enhances and decodes 2-D codes in gray camera frames.
 * The records below cross the library boundary; their byte layout is fixed (64-bit targets). */
#ifndef KX_SCAN_CODE_H
#define KX_SCAN_CODE_H

#include "KXScanCodeExport.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The engine handle Init hands out; opaque to the host. */
typedef void* KXScanCodeHandle;

/* Result of one Process call; the caller allocates it. Only the fields the pipeline reached are
 * written: zero-fill it before the call to read deCodeResult as a terminated text. */
typedef struct CodeInfoResult
{
	uint8_t codeFound; /* 1 when a code region was found, else 0; always written */
	uint8_t padding0[3];
	int32_t codeType;        /* class of region 0, an index into the code type names */
	uint8_t superResolution; /* 1 when region 0 was decoded at 192 x 192 */
	uint8_t hasWarp;         /* 1 when a region was rectified */
	uint8_t padding1[2];
	float zoomRatio;         /* the camera zoom factor recommended for the next frames */
	char deCodeResult[1000]; /* decoded text of region 0, no terminating zero */
	int32_t deCodeResultLen; /* bytes in deCodeResult */
} CodeInfoResult;

/* The location report of one Process call (optional). cloudPictureFlag and cloudPicture are
 * inputs; every text is stored without a terminating zero. */
typedef struct PointLocationInfo
{
	char qrCodeDetectResult[152]; /* "score:0,coordinatex:...,category:N" */
	uint32_t qrCodeDetectResultLen;
	uint32_t noCode;
	char qrCodeDetectQrCodeNum[40]; /* "all:1;<type>:1" or "all:0" */
	int64_t detectTime;             /* milliseconds */
	char codeType[32];              /* type name of region 0 */
	uint32_t codeTypeLen;
	uint8_t spaceMark; /* always 0x20 */
	uint8_t unused0[11];
	int32_t constantOne; /* always 1 */
	uint32_t notDecoded;
	int32_t decodeSuccess;
	int32_t decodeSuccess2;
	int64_t decodeTime; /* milliseconds */
	int64_t decodeTime2;
	char decode3rdSdkType[4]; /* always "None" */
	uint8_t unused1[8];
	uint32_t decode3rdSdkTypeLen; /* always 4 */
	uint32_t hasWarp;
	uint32_t reserved1;
	uint32_t reserved2;
	char codeSize[24];         /* "<width>,<height>" of region 0's crop */
	uint32_t cloudPictureFlag; /* input: nonzero asks for region 0 as Base64 text */
	uint8_t* cloudPicture;     /* input: receives that text (149020 bytes suffice) */
	int32_t cloudPictureWidth;
	int32_t cloudPictureHeight;
	uint32_t superResolution;
	uint8_t padding[4];
} PointLocationInfo;

/* Optional picture export of GraphClassifyProcess. */
typedef struct Beta1thInfo
{
	uint8_t needPicture; /* input: nonzero asks for the classified picture as Base64 text */
	uint8_t padding[7];
	uint8_t* cloudPicture; /* input: receives that text (413950 bytes suffice) */
	int32_t pictureWidth;  /* output */
	int32_t pictureHeight; /* output */
} Beta1thInfo;

#if defined(__cplusplus)
#define KX_STATIC_ASSERT(c, m) static_assert(c, m)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define KX_STATIC_ASSERT(c, m) _Static_assert(c, m)
#else
/* C99 has no static assertion: an array of negative size stops the build instead. */
#define KX_STATIC_ASSERT_NAME(line) kx_static_assert_##line
#define KX_STATIC_ASSERT_AT(c, line) typedef char KX_STATIC_ASSERT_NAME(line)[(c) ? 1 : -1]
#define KX_STATIC_ASSERT(c, m) KX_STATIC_ASSERT_AT(c, __LINE__)
#endif

KX_STATIC_ASSERT(sizeof(void*) == 8, "the records are laid out for 64-bit targets");
KX_STATIC_ASSERT(sizeof(CodeInfoResult) == 1020, "CodeInfoResult layout");
KX_STATIC_ASSERT(offsetof(CodeInfoResult, codeType) == 4, "CodeInfoResult layout");
KX_STATIC_ASSERT(offsetof(CodeInfoResult, superResolution) == 8, "CodeInfoResult layout");
KX_STATIC_ASSERT(offsetof(CodeInfoResult, hasWarp) == 9, "CodeInfoResult layout");
KX_STATIC_ASSERT(offsetof(CodeInfoResult, zoomRatio) == 12, "CodeInfoResult layout");
KX_STATIC_ASSERT(offsetof(CodeInfoResult, deCodeResult) == 16, "CodeInfoResult layout");
KX_STATIC_ASSERT(offsetof(CodeInfoResult, deCodeResultLen) == 1016, "CodeInfoResult layout");
KX_STATIC_ASSERT(sizeof(PointLocationInfo) == 368, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, qrCodeDetectResultLen) == 152, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, noCode) == 156, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, qrCodeDetectQrCodeNum) == 160, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, detectTime) == 200, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, codeType) == 208, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, codeTypeLen) == 240, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, spaceMark) == 244, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, constantOne) == 256, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, notDecoded) == 260, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, decodeSuccess) == 264, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, decodeSuccess2) == 268, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, decodeTime) == 272, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, decodeTime2) == 280, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, decode3rdSdkType) == 288, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, decode3rdSdkTypeLen) == 300, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, hasWarp) == 304, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, reserved1) == 308, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, reserved2) == 312, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, codeSize) == 316, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, cloudPictureFlag) == 340, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, cloudPicture) == 344, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, cloudPictureWidth) == 352, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, cloudPictureHeight) == 356, "PointLocationInfo layout");
KX_STATIC_ASSERT(offsetof(PointLocationInfo, superResolution) == 360, "PointLocationInfo layout");
KX_STATIC_ASSERT(sizeof(Beta1thInfo) == 24, "Beta1thInfo layout");
KX_STATIC_ASSERT(offsetof(Beta1thInfo, cloudPicture) == 8, "Beta1thInfo layout");
KX_STATIC_ASSERT(offsetof(Beta1thInfo, pictureWidth) == 16, "Beta1thInfo layout");
KX_STATIC_ASSERT(offsetof(Beta1thInfo, pictureHeight) == 20, "Beta1thInfo layout");

/* One code of the frame, with KX_SCAN_EVERY_CODE (options version 2). The record grows only at its
 * end: its first version is KX_FRAME_CODE_V1_SIZE bytes, its second KX_FRAME_CODE_V2_SIZE. The entries
 * at KXScanOptions.codes lie codeStride bytes apart (options version 4, whose default is the second
 * version); with older options they are first-version entries, KX_FRAME_CODE_V1_SIZE bytes apart. */
typedef struct KXFrameCode
{
	int32_t textOffset;  /* where its text starts in KXScanOptions.codeText */
	int32_t textLength;  /* bytes of its text */
	int32_t textWritten; /* 1 when the text is at codeText + textOffset; 0 when it did not fit */
	int32_t codeType;    /* the class of the region it was read in (an index into the code type names) */
	int32_t step;        /* KX_STEP_* that read it */
	int32_t region;      /* the region it was read in, 0 the one Process reports; -1 the whole frame */
	float corners[8];    /* x, y of its four corners in frame pixels: top-left, top-right, bottom-right,
	                        bottom-left of the symbol as the decoder saw it */
	char format[24];     /* its symbology as zxing-cpp names it, zero-terminated */
	uint32_t flags;      /* KX_CODE_* */
	uint8_t padding[4];
	/* version 2 */
	int32_t bytesOffset;  /* where its bytes start in KXScanOptions.codeBytes; -1 when they did not fit */
	int32_t bytesLength;  /* the bytes the code holds, before a character set made them its text */
	int32_t bytesWritten; /* 1 when they are at codeBytes + bytesOffset; 0 when they did not fit */
	int32_t content;      /* KX_CONTENT_*: how the bytes read */
} KXFrameCode;

/* Options of ProcessExtended. Zero it, set size to sizeof(KXScanOptions), then what is wanted;
 * a later version only adds fields at the end, and reads no field beyond size. Version 1 ends at
 * codes (KX_SCAN_OPTIONS_V1_SIZE bytes), version 2 at streamId (KX_SCAN_OPTIONS_V2_SIZE), version 3
 * at codeBytes (KX_SCAN_OPTIONS_V3_SIZE). */
typedef struct KXScanOptions
{
	uint32_t size;
	uint32_t flags;       /* KX_SCAN_* */
	char* text;           /* optional: receives the full text of region 0, no terminating zero */
	int32_t textCapacity; /* bytes at text */
	uint8_t padding[4];
	/* version 2 */
	KXFrameCode* codes;       /* with KX_SCAN_EVERY_CODE: receives up to codeCapacity codes */
	int32_t codeCapacity;     /* entries at codes */
	int32_t codeTextCapacity; /* bytes at codeText */
	char* codeText;           /* the codes' texts, one after another, no terminating zeros */
	int32_t maxRegions;       /* regions decoded in a frame; 0: KX_DEFAULT_MAX_REGIONS */
	int32_t retryBudgetMs;    /* time for the retries of the regions after region 0; 0: the default,
	                           negative: none; KX_RETRY_BUDGET_UNLIMITED: all of them, whatever they
	                           take (the same frame then always gives the same codes) */
	/* version 3 */
	uint32_t streamId;      /* with KX_SCAN_STREAM: the caller's name of its stream of frames */
	int32_t redetectFrames; /* with KX_SCAN_STREAM: the detector runs at least every this many frames;
	                           0: KX_DEFAULT_REDETECT_FRAMES */
	float trackMargin;      /* with KX_SCAN_STREAM: the share of a tracked code's box added on every side
	                           of the crop it is looked for in; 0: KX_DEFAULT_TRACK_MARGIN */
	uint8_t padding2[4];
	/* version 4: the entries at codes are KXFrameCode's second version, unless codeStride says */
	uint8_t* codeBytes;        /* optional: the bytes each code holds, one code's after another */
	int32_t codeBytesCapacity; /* bytes at codeBytes */
	int32_t codeStride;        /* bytes from one entry at codes to the next, at least KX_FRAME_CODE_V1_SIZE;
	                              0: KX_FRAME_CODE_V2_SIZE. The first codeStride bytes of each entry are
	                              written, at most sizeof(KXFrameCode) of this library; the rest not */
	/* version 5 */
	int32_t smallCodesBudgetMs; /* with KX_SCAN_SMALL_CODES: milliseconds for the detector's passes after
	                               the whole frame's; 0: KX_DEFAULT_SMALL_CODES_BUDGET_MS, negative: none */
	uint8_t padding3[4];
} KXScanOptions;

#define KX_SCAN_OPTIONS_V1_SIZE 24
#define KX_SCAN_OPTIONS_V2_SIZE 56
#define KX_SCAN_OPTIONS_V3_SIZE 72
#define KX_SCAN_OPTIONS_V4_SIZE 88
#define KX_SCAN_OPTIONS_V5_SIZE 96
#define KX_SCAN_REPORT_V1_SIZE 40
#define KX_SCAN_REPORT_V2_SIZE 64
#define KX_SCAN_REPORT_V3_SIZE 80
#define KX_SCAN_REPORT_V4_SIZE 88
#define KX_SCAN_REPORT_V5_SIZE 96
#define KX_SCAN_REPORT_V6_SIZE 104
#define KX_FRAME_CODE_V1_SIZE 88
#define KX_FRAME_CODE_V2_SIZE 104
#define KX_DEFAULT_MAX_REGIONS 8
#define KX_DEFAULT_SMALL_CODES_MAX_REGIONS 96
#define KX_DEFAULT_SMALL_CODES_BUDGET_MS 60
#define KX_DEFAULT_RETRY_BUDGET_MS 30
#define KX_RETRY_BUDGET_UNLIMITED 0x7fffffff
#define KX_DEFAULT_REDETECT_FRAMES 30
#define KX_DEFAULT_TRACK_MARGIN 0.5f
#define KX_MAX_STREAMS 8
#define KX_MAX_DEBLUR_PIXELS 12

/* KXScanOptions.flags. Bits not named here are ignored; a version-4 report's appliedFlags says which
 * bits the call applied. */
enum
{
	KX_SCAN_RECOVER = 1,         /* when region 0 gives no text: cheap retries (KX_STEP_*); noncode regions too */
	KX_SCAN_OTHER_CODES = 2,     /* regions classified othercode: read with every symbology */
	KX_SCAN_FAST_QR = 4,         /* regions classified qrcode: QR formats only, the first symbol */
	KX_SCAN_ALL = 7,             /* the three above only, the flags of the first version; each flag below is
	                            asked for by itself */
	KX_SCAN_EVERY_CODE = 8,      /* every region the detector keeps, each code once, into options.codes
	                            (options version 2; with older options the codes are counted only) */
	KX_SCAN_LARGE_CODES = 16,    /* codes that fill the frame or run off its edge: a grown crop, then the
	                             whole frame scaled down */
	KX_SCAN_HARD_CASES = 32,     /* a region that gives no text: its local contrast evened out (glare,
	                             bright spots), then that enlarged twice (dense codes) */
	KX_SCAN_STREAM = 64,         /* the frame is the next of stream streamId (options version 3; the
	                               default stream 0 with older records): the engine first looks where
	                               the stream's codes were, without the detector */
	KX_SCAN_STREAM_RESET = 128,  /* with KX_SCAN_STREAM: forget the stream's state before this frame;
	                               without it the call is refused */
	KX_SCAN_SCENE_CHANGED = 256, /* with KX_SCAN_STREAM: the scene changed, so the detector runs; without
	                               it the call is refused */
	KX_SCAN_SMALL_CODES = 512    /* small and packed codes: the detector also on overlapping tiles of a
	                                large frame and inside a box that holds several codes (options
	                                version 5 for its budget); maxRegions defaults to
	                                KX_DEFAULT_SMALL_CODES_MAX_REGIONS */
};

/* KXFrameCode.flags */
enum
{
	KX_CODE_REPEAT = 1,   /* with KX_SCAN_STREAM: the same code was read in the stream's previous frames */
	KX_CODE_MIRRORED = 2, /* the code was read from its mirror image (a front camera, a code seen through
	                         glass from behind) */
	KX_CODE_ECI = 4       /* with options version 4: the code named the character sets of its bytes (ECI) */
};

/* KXFrameCode.content (its second version): zxing-cpp's hint how a code's bytes read */
enum
{
	KX_CONTENT_TEXT = 0,       /* text in the code's character set, or as the library guessed it */
	KX_CONTENT_BINARY = 1,     /* bytes that are no text */
	KX_CONTENT_MIXED = 2,      /* text and bytes */
	KX_CONTENT_GS1 = 3,        /* GS1 element strings */
	KX_CONTENT_ISO15434 = 4,   /* ISO 15434 messages */
	KX_CONTENT_UNKNOWN_ECI = 5 /* bytes in a character set the library does not know */
};

/* Which step read the text of region 0. */
enum
{
	KX_STEP_NONE = -1,         /* no text */
	KX_STEP_PIPELINE = 0,      /* the fixed steps, as Process */
	KX_STEP_OTHER_CODE = 1,    /* every symbology: an othercode region, or the last retry of another */
	KX_STEP_NONCODE = 2,       /* a region classified noncode, its image of the fixed steps */
	KX_STEP_UNRECTIFIED = 3,   /* the enlarged crop without rectification */
	KX_STEP_ENLARGED_2X = 4,   /* the enlarged crop, twice its size */
	KX_STEP_ENLARGED_3X = 5,   /* the enlarged crop, three times its size */
	KX_STEP_HALF_SCALE = 6,    /* the enlarged crop at half size */
	KX_STEP_SMOOTHED = 7,      /* the enlarged crop, lightly smoothed */
	KX_STEP_GROWN_CROP = 8,    /* a crop of twice the enlarged one's margin, for a code the crop cut */
	KX_STEP_WHOLE_FRAME = 9,   /* the whole frame, scaled down */
	KX_STEP_CONTRAST = 10,     /* the enlarged crop with its local contrast evened out */
	KX_STEP_CONTRAST_2X = 11,  /* that, twice its size */
	KX_STEP_COMBINED = 12,     /* with KX_SCAN_STREAM: the crops of the last frames aligned and averaged */
	KX_STEP_DEBLURRED = 13,    /* with KX_SCAN_STREAM: the crop with the blur of the hand's motion undone */
	KX_STEP_SHARPENED_3X = 14, /* the enlarged crop, three times its size and sharpened */
	KX_STEP_FUSED = 15,        /* with KX_SCAN_STREAM: the last frames' crops aligned to a fraction of a
	                             pixel and fused at twice the frame's resolution */
	KX_STEP_QR_GRID = 16,      /* with KX_SCAN_HARD_CASES: a QR region's modules sampled by the engine's own
	                             locator (finder, timing and alignment patterns) and read as a clean code */
	KX_STEP_CODE_CORNERS = 17, /* with KX_SCAN_SMALL_CODES: the crop warped to the corners the QR code's own
	                             finder patterns give, not to the detector's box */
	KX_STEP_SCAN_LINES =
		18 /* the bars of a linear or stacked code in the enlarged crop: lines across them, or their area upright */
};

/* What ProcessExtended read. Zero it and set size to sizeof(KXScanReport); fields beyond size
 * are not written. Version 1 ends at codeCount (KX_SCAN_REPORT_V1_SIZE bytes), version 2 at tracked
 * (KX_SCAN_REPORT_V2_SIZE), version 3 at motionBlur (KX_SCAN_REPORT_V3_SIZE), version 4 at
 * codeBytesLength (KX_SCAN_REPORT_V4_SIZE). A refused call (-1 before any scan) writes KX_STEP_NONE
 * into step and 0 into appliedFlags, each where size holds it, and nothing else. */
typedef struct KXScanReport
{
	uint32_t size;
	int32_t textLength;  /* bytes of the full text, 0 for none; also when it did not fit */
	int32_t textWritten; /* 1 when KXScanOptions.text received the text */
	int32_t step;        /* KX_STEP_* */
	char format[24];     /* the text's symbology as zxing-cpp names it ("QRCode", "DataMatrix", ...), zero-terminated */
	/* version 2 */
	int32_t codeCount;      /* codes read in the frame, also those that did not fit */
	int32_t codesWritten;   /* entries written into KXScanOptions.codes */
	int32_t codeTextLength; /* bytes all their texts need */
	int32_t regionCount;    /* regions the detector kept */
	int32_t regionsDecoded; /* of those, the regions decoded */
	uint8_t padding[4];
	/* version 3 */
	int32_t tracked;              /* with KX_SCAN_STREAM: 1 when the frame was read where the stream's codes
	                           were, without the detector */
	int32_t repeat;               /* with KX_SCAN_STREAM: 1 when region 0's text was read in the stream's
	                           previous frames */
	int32_t streamFrames;         /* with KX_SCAN_STREAM: the frames of the stream so far, this one included */
	int32_t framesSinceDetection; /* with KX_SCAN_STREAM: 0 when the detector ran on this frame */
	/* version 4 */
	float motionBlur;    /* with KX_SCAN_STREAM: the length in pixels of the blur of the hand's
	                           motion measured on a tracked frame whose code was not read at once;
	                           0 when not measured */
	int32_t blurSkipped; /* with KX_SCAN_STREAM: 1 when that blur was too long to read through
	                           (over KX_MAX_DEBLUR_PIXELS), so the frame ended after the look */
	/* version 5 */
	int32_t codeBytesLength; /* with options version 4: bytes all the codes' bytes need */
	uint32_t appliedFlags;   /* the bits of options->flags this library knows and applied; 0 without
	                            options */
	/* version 6 */
	int32_t detectorPasses; /* the detector's passes over the frame: 1 for the whole frame, more with
	                            KX_SCAN_SMALL_CODES; 0 when it did not run */
	uint8_t padding2[4];
} KXScanReport;
KX_STATIC_ASSERT(offsetof(KXFrameCode, bytesOffset) == KX_FRAME_CODE_V1_SIZE, "KXFrameCode layout");
KX_STATIC_ASSERT(sizeof(KXFrameCode) == KX_FRAME_CODE_V2_SIZE, "KXFrameCode layout");
KX_STATIC_ASSERT(offsetof(KXFrameCode, corners) == 24, "KXFrameCode layout");
KX_STATIC_ASSERT(offsetof(KXFrameCode, format) == 56, "KXFrameCode layout");
KX_STATIC_ASSERT(offsetof(KXFrameCode, flags) == 80, "KXFrameCode layout");
KX_STATIC_ASSERT(offsetof(KXScanOptions, streamId) == KX_SCAN_OPTIONS_V2_SIZE, "KXScanOptions layout");
KX_STATIC_ASSERT(offsetof(KXScanOptions, codeBytes) == KX_SCAN_OPTIONS_V3_SIZE, "KXScanOptions layout");
KX_STATIC_ASSERT(offsetof(KXScanOptions, codeStride) == 84, "KXScanOptions layout");
KX_STATIC_ASSERT(offsetof(KXScanOptions, smallCodesBudgetMs) == KX_SCAN_OPTIONS_V4_SIZE, "KXScanOptions layout");
KX_STATIC_ASSERT(sizeof(KXScanOptions) == KX_SCAN_OPTIONS_V5_SIZE, "KXScanOptions layout");
KX_STATIC_ASSERT(offsetof(KXScanOptions, text) == 8, "KXScanOptions layout");
KX_STATIC_ASSERT(offsetof(KXScanOptions, textCapacity) == 16, "KXScanOptions layout");
KX_STATIC_ASSERT(offsetof(KXScanOptions, codes) == KX_SCAN_OPTIONS_V1_SIZE, "KXScanOptions layout");
KX_STATIC_ASSERT(offsetof(KXScanOptions, codeCapacity) == 32, "KXScanOptions layout");
KX_STATIC_ASSERT(offsetof(KXScanOptions, codeTextCapacity) == 36, "KXScanOptions layout");
KX_STATIC_ASSERT(offsetof(KXScanOptions, codeText) == 40, "KXScanOptions layout");
KX_STATIC_ASSERT(offsetof(KXScanOptions, maxRegions) == 48, "KXScanOptions layout");
KX_STATIC_ASSERT(offsetof(KXScanOptions, retryBudgetMs) == 52, "KXScanOptions layout");
KX_STATIC_ASSERT(offsetof(KXScanReport, tracked) == KX_SCAN_REPORT_V2_SIZE, "KXScanReport layout");
KX_STATIC_ASSERT(offsetof(KXScanReport, motionBlur) == KX_SCAN_REPORT_V3_SIZE, "KXScanReport layout");
KX_STATIC_ASSERT(offsetof(KXScanReport, codeBytesLength) == KX_SCAN_REPORT_V4_SIZE, "KXScanReport layout");
KX_STATIC_ASSERT(offsetof(KXScanReport, appliedFlags) == 92, "KXScanReport layout");
KX_STATIC_ASSERT(offsetof(KXScanReport, detectorPasses) == KX_SCAN_REPORT_V5_SIZE, "KXScanReport layout");
KX_STATIC_ASSERT(sizeof(KXScanReport) == KX_SCAN_REPORT_V6_SIZE, "KXScanReport layout");
KX_STATIC_ASSERT(offsetof(KXScanReport, format) == 16, "KXScanReport layout");
KX_STATIC_ASSERT(offsetof(KXScanReport, codeCount) == KX_SCAN_REPORT_V1_SIZE, "KXScanReport layout");
KX_STATIC_ASSERT(offsetof(KXScanReport, regionsDecoded) == 56, "KXScanReport layout");

/* Loads the models; *outHandle receives the engine handle. Returns 0 when all four loaded.
 * Every Init, failed or not, needs its DeInit. */
KX_EXPORT int32_t Init(KXScanCodeHandle* outHandle);

/* The largest frames the scanning functions take: more pixels a side, or in all, are refused (-1,
 * "input framebuffer is Err.") before a byte of the frame is read. */
#define KX_MAX_FRAME_SIDE 32768
#define KX_MAX_FRAME_PIXELS 134217728

/* Scans one gray frame of width x height bytes, rows without padding. reserved1 and reserved2
 * must be nonzero. Returns 0 when a code region was found, -1 otherwise. locationInfo may be null. */
KX_EXPORT int32_t Process(KXScanCodeHandle handle, const uint8_t* frameData, int32_t width, int32_t height,
                          int32_t reserved1, int32_t reserved2, CodeInfoResult* codeResult,
                          PointLocationInfo* locationInfo);

/* Classifies a whole gray picture into class 0 or 1; pictureInfo may be null. Returns 0 after
 * writing *classResult, -1 otherwise. */
KX_EXPORT int32_t GraphClassifyProcess(KXScanCodeHandle handle, const uint8_t* frameData, int32_t width, int32_t height,
                                       int32_t reserved1, int32_t reserved2, int32_t* classResult,
                                       Beta1thInfo* pictureInfo);

/* Process with more than the fixed steps. With options null or all its flags clear it is Process,
 * byte for byte in both records; options->text, when given, then still receives the full text.
 * The same handle, argument and lock rules as Process, and the same return values. options and
 * report may be null; a size smaller than the first version's record is refused (-1), and so are
 * the options' settings their comments call refused. */
KX_EXPORT int32_t ProcessExtended(KXScanCodeHandle handle, const uint8_t* frameData, int32_t width, int32_t height,
                                  int32_t reserved1, int32_t reserved2, CodeInfoResult* codeResult,
                                  PointLocationInfo* locationInfo, const KXScanOptions* options, KXScanReport* report);

/* Removes a user; the last one unloads the models. With no user left (a DeInit without its
 * Init) it returns -1 and changes nothing. */
KX_EXPORT int32_t DeInit(KXScanCodeHandle handle);

/* When the library was built; valid for the life of the library. */
KX_EXPORT const char* GetCompileTime(void);

#ifdef __cplusplus
}
#endif

/* Set from any thread to abandon frames (Process then returns -1): a frame that runs the detector
 * after its detection network, a stream's frame that would look where its codes were before it
 * looks. It stays in effect until cleared. */
#ifdef __cplusplus
#include <atomic>
extern KX_EXPORT std::atomic<bool> g_cancelRun;
static_assert(sizeof(std::atomic<bool>) == 1, "the cancel flag is one byte");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L && !defined(__STDC_NO_ATOMICS__)
extern KX_EXPORT _Atomic _Bool g_cancelRun;
#else
/* C99 has no atomics: the same byte, stored and loaded plainly. */
extern KX_EXPORT volatile _Bool g_cancelRun;
KX_STATIC_ASSERT(sizeof(g_cancelRun) == 1, "the cancel flag is one byte");
#endif

#endif
