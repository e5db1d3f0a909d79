// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "inference/NpuNetwork.h"

#include <cstdint>

// The image classification unit: a 224 x 224 picture with values 0..1 in, two class scores out.
class GraphClassityBase
{
public:
	virtual ~GraphClassityBase();
	virtual int32_t Init();
	virtual int32_t LoadModel() = 0;
	virtual int32_t UnloadModel() = 0;
	virtual int32_t Process(float* input, float* output, int32_t count);
	virtual bool GetLoadFlag();
};

class GraphClassityNpu : public GraphClassityBase
{
public:
	GraphClassityNpu();
	~GraphClassityNpu() override;
	int32_t LoadModel() override;
	int32_t UnloadModel() override;
	int32_t Process(float* input, float* output, int32_t count) override;
	bool GetLoadFlag() override;

	// Copies the input into the network, runs it and writes count (at most 2) scores.
	int32_t Inference(Network& network, float* input, float* output, int32_t count);

	NpuNetwork& GetNetwork() { return network; }

private:
	NpuNetwork network;
};

// A new, unloaded image classification unit owned by the caller; null when it cannot be created.
GraphClassityBase* GetGraphClassityBase();
