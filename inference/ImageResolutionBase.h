// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "inference/NpuNetwork.h"

#include <cstdint>

// The super-resolution unit: a 96 x 96 region of pixel values in, its 192 x 192 enlargement out.
class KX_EXPORT ImageResolutionBase
{
public:
	virtual int32_t Init();
	virtual int32_t ImageResolutionDetect(float* input, float* output, int32_t count);
	virtual int32_t ImageResolutionDetect(float* input, uint8_t* output, int32_t count);
	virtual bool GetLoadFlag();
	virtual int32_t LoadModel() = 0;
	virtual int32_t UnloadModel() = 0;
	// After the operations above: the engine destroys the unit through this base.
	virtual ~ImageResolutionBase();

	// Run the network on the input; the 192 x 192 output scaled to 0..1, or as bytes.
	int32_t ImageResolutionInference(Network& network, float* input, float* output, int32_t count);
	int32_t ImageResolutionInference(Network& network, const float* input, uint8_t* output, int32_t count);
};

class KX_EXPORT ImageResolutionNpu : public ImageResolutionBase
{
public:
	ImageResolutionNpu();
	int32_t ImageResolutionDetect(float* input, float* output, int32_t count) override;
	int32_t ImageResolutionDetect(float* input, uint8_t* output, int32_t count) override;
	bool GetLoadFlag() override;
	int32_t LoadModel() override;
	int32_t UnloadModel() override;
	~ImageResolutionNpu() override;

	NpuNetwork& GetNetwork() { return network; }

private:
	NpuNetwork network;
};

// A new, unloaded super-resolution unit owned by the caller; null when it cannot be created.
KX_EXPORT ImageResolutionBase* GetImageResolutionBase();
