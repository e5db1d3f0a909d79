// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "inference/NpuNetwork.h"

#include <cstdint>

// The code detection unit: 640 x 480 pixel values in, the three dequantized heads out.
class KX_EXPORT CodeDetectbase
{
public:
	virtual ~CodeDetectbase();
	virtual int32_t Init();
	virtual int32_t CodeDetect(float* input, float* output, int32_t count);
	virtual int32_t CodeDetect(float* input, uint8_t* output, int32_t count);
	virtual bool GetLoadFlag();
	virtual int32_t LoadModel() = 0;
	virtual int32_t UnloadModel() = 0;

	// Copies the input into the network, runs it and writes the 37,800 dequantized head values.
	int32_t DoCodeDetect(Network& network, float* input, float* output, int32_t count);
};

class KX_EXPORT CodeDetectNpu : public CodeDetectbase
{
public:
	CodeDetectNpu();
	~CodeDetectNpu() override;
	int32_t Init() override;
	int32_t CodeDetect(float* input, float* output, int32_t count) override;
	using CodeDetectbase::CodeDetect;
	bool GetLoadFlag() override;
	int32_t LoadModel() override;
	int32_t UnloadModel() override;

	NpuNetwork& GetNetwork() { return network; }

private:
	NpuNetwork network;
};

// A new, unloaded detection unit owned by the caller; null when it cannot be created.
KX_EXPORT CodeDetectbase* GetCodeDetect();
