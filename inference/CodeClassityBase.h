// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "inference/NpuNetwork.h"

#include <cstdint>

// The code classification unit: a 96 x 96 crop with values 0..1 in, six class scores out.
class CodeClassityBase
{
public:
	virtual ~CodeClassityBase();
	virtual int32_t Init();
	virtual int32_t LoadModel() = 0;
	virtual int32_t UnloadModel() = 0;
	virtual int32_t Process(float* input, float* output, int32_t count);
	virtual bool GetLoadFlag();
};

class CodeClassityNpu : public CodeClassityBase
{
public:
	CodeClassityNpu();
	~CodeClassityNpu() override;
	int32_t LoadModel() override;
	int32_t UnloadModel() override;
	int32_t Process(float* input, float* output, int32_t count) override;
	bool GetLoadFlag() override;

	// Copies the input into the network, runs it and writes count (at most 6) scores.
	int32_t Inference(Network& network, float* input, float* output, int32_t count);

	NpuNetwork& GetNetwork() { return network; }

private:
	NpuNetwork network;
};

// A new, unloaded code classification unit owned by the caller; null when it cannot be created.
CodeClassityBase* GetCodeClassityBase();
