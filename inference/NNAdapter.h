// SPDX-License-Identifier: Apache-2.0
/* The vendor neural-network adapter: the records and the eight functions the engine calls.
 * The engine never links the adapter; it resolves these names at run time. Layouts are fixed
 * (little-endian, 64-bit pointers). Constants that only the adapter interprets are named attrN. */
#ifndef KX_NN_ADAPTER_H
#define KX_NN_ADAPTER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Both types stay incomplete here: the engine only passes their pointers back to the adapter and
// cannot look inside or allocate them.
typedef struct NNModelManager NNModelManager;
typedef struct NNTensorBuffer NNTensorBuffer;

typedef struct NNModelManagerConfig
{
	uint8_t reserved0[32];
	int32_t attr32; /* 1 */
	int32_t reserved36;
	int32_t attr40; /* 1 */
	uint8_t reserved44[20];
} NNModelManagerConfig;

// One record describes one tensor. It owns nothing, and the load call takes arrays of pointers to
// such records.
typedef struct NNTensorBufferConfig
{
	int32_t dims[4];
	int32_t attr16; /* 0 */
	int32_t attr20; /* 4 */
	int32_t attr24; /* 1 */
	// Fills bytes 28 to 31, so that the 8-byte pointer after it falls on offset 32.
	uint8_t unset28[4];
	// Only the pointer is held, so the string must stay alive as long as the record is in use.
	const char* name;
	int32_t index; /* position among the inputs, or among the outputs */
	uint8_t reserved44[20];
} NNTensorBufferConfig;

// Describes one model for NNModelLoadFromBuffer. The name, the bytes and both record arrays are
// borrowed, so the caller keeps them alive through the call.
typedef struct NNModelLoadConfig
{
	const char* modelName;
	const void* modelData;
	int32_t modelSize;
	uint8_t unset20[4];
	int32_t tag;    /* 0x43414645, "EFAC" in memory order */
	int32_t attr28; /* 1 */
	int32_t attr32; /* 2 */
	int16_t attr36; /* 0 */
	// attr36 ends at byte 38; these two bytes bring the 64-bit array after it to offset 40.
	uint8_t unset38[2];
	uint64_t reserved40[2];
	int32_t inputCount;
	int32_t outputCount;
	// Points to inputCount record pointers, not to the records themselves. LoadRecords takes these
	// addresses only after its record vectors are complete, because a growing vector moves its
	// elements.
	NNTensorBufferConfig** inputs;
	NNTensorBufferConfig** outputs;
	uint8_t reserved80[48];
} NNModelLoadConfig;

#if defined(__cplusplus)
// C++ and C11 spell the compile-time assertion differently, and this header serves both.
#define KX_NN_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define KX_NN_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
// A changed field breaks the build here instead of shifting what the adapter reads. The checks
// also demand 8-byte pointers: with 4-byte ones NNTensorBufferConfig would shrink to 60 bytes and
// index would move from 40 to 36.
KX_NN_STATIC_ASSERT(sizeof(NNModelManagerConfig) == 64, "NNModelManagerConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNModelManagerConfig, attr32) == 32, "NNModelManagerConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNModelManagerConfig, attr40) == 40, "NNModelManagerConfig layout");
KX_NN_STATIC_ASSERT(sizeof(NNTensorBufferConfig) == 64, "NNTensorBufferConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNTensorBufferConfig, attr16) == 16, "NNTensorBufferConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNTensorBufferConfig, attr20) == 20, "NNTensorBufferConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNTensorBufferConfig, attr24) == 24, "NNTensorBufferConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNTensorBufferConfig, name) == 32, "NNTensorBufferConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNTensorBufferConfig, index) == 40, "NNTensorBufferConfig layout");
KX_NN_STATIC_ASSERT(sizeof(NNModelLoadConfig) == 128, "NNModelLoadConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNModelLoadConfig, modelData) == 8, "NNModelLoadConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNModelLoadConfig, modelSize) == 16, "NNModelLoadConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNModelLoadConfig, tag) == 24, "NNModelLoadConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNModelLoadConfig, attr28) == 28, "NNModelLoadConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNModelLoadConfig, attr32) == 32, "NNModelLoadConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNModelLoadConfig, attr36) == 36, "NNModelLoadConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNModelLoadConfig, reserved40) == 40, "NNModelLoadConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNModelLoadConfig, inputCount) == 56, "NNModelLoadConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNModelLoadConfig, outputCount) == 60, "NNModelLoadConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNModelLoadConfig, inputs) == 64, "NNModelLoadConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNModelLoadConfig, outputs) == 72, "NNModelLoadConfig layout");
KX_NN_STATIC_ASSERT(offsetof(NNModelLoadConfig, reserved80) == 80, "NNModelLoadConfig layout");

#define KX_NN_MODEL_LOAD_TAG 0x43414645

/* The adapter's functions, as the engine calls them. */
NNModelManager* NNModelManagerCreateWithConfig(const NNModelManagerConfig* config);
// configs points to count records; LoadFromBuffer passes one. Zero means success, and LoadNpuModel
// treats any other result as failure. Callers take the function's type from this declaration
// through decltype and call a run-time address, so no linker notices a signature that disagrees
// with the library.
int NNModelLoadFromBuffer(NNModelManager* manager, const NNModelLoadConfig* configs, int count);
NNTensorBuffer* NNTensorBufferCreateWithConfig(NNModelManager* manager, const NNTensorBufferConfig* config);
// Channels vary fastest, so value c of cell (h, w) is at (h * W + w) * C + c. In a 60 x 80 output
// with 6 channels, value 3 of cell (1, 2) is byte (80 + 2) * 6 + 3 = 495.
void* NNTensorBufferGetData(NNTensorBuffer* tensor); /* one byte per element, (N, H, W, C) order */
int NNModelRun(NNModelManager* manager, const char* modelName, NNTensorBuffer** inputs, int inputCount,
               NNTensorBuffer** outputs, int outputCount, int timeout);
void NNTensorBufferDestroy(NNTensorBuffer* tensor);
void NNModelUnload(NNModelManager* manager);
// LoadNpuModel calls this itself when initialisation or loading fails; after a successful load the
// manager stays with the network.
void NNModelManagerDestroy(NNModelManager* manager);

#ifdef __cplusplus
}
#endif

#endif
