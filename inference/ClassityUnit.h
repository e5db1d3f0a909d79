// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "inference/NpuNetwork.h"

#include <cstdint>

// The two classification units take the same steps over different networks (inference/NetworkTable.h):
// the code classification unit, a 96 x 96 crop in and six class scores out, and the image
// classification unit, a 224 x 224 picture in and two class scores out; inputs 0..1.
template <ModelType Type>
class KX_EXPORT ClassityBase
{
public:
	virtual ~ClassityBase();
	virtual int32_t Init();
	virtual int32_t LoadModel() = 0;
	virtual int32_t UnloadModel() = 0;
	virtual int32_t Process(float* input, float* output, int32_t count);
	virtual bool GetLoadFlag();
};

template <ModelType Type>
class KX_EXPORT ClassityNpu : public ClassityBase<Type>
{
public:
	ClassityNpu();
	~ClassityNpu() override;
	int32_t LoadModel() override;
	int32_t UnloadModel() override;
	int32_t Process(float* input, float* output, int32_t count) override;
	bool GetLoadFlag() override;

	// Copies the input into the network, runs it and writes count (at most the score count) scores.
	int32_t Inference(Network& network, float* input, float* output, int32_t count);

	NpuNetwork& GetNetwork() { return network; }

private:
	NpuNetwork network;
};

using CodeClassityBase = ClassityBase<CODE_CLASSITY>;
using CodeClassityNpu = ClassityNpu<CODE_CLASSITY>;
using GraphClassityBase = ClassityBase<GRAPH_CLASSITY>;
using GraphClassityNpu = ClassityNpu<GRAPH_CLASSITY>;

extern template class ClassityBase<CODE_CLASSITY>;
extern template class ClassityNpu<CODE_CLASSITY>;
extern template class ClassityBase<GRAPH_CLASSITY>;
extern template class ClassityNpu<GRAPH_CLASSITY>;

// A new, unloaded code classification unit owned by the caller; null when it cannot be created.
KX_EXPORT CodeClassityBase* GetCodeClassityBase();

// A new, unloaded image classification unit owned by the caller; null when it cannot be created.
KX_EXPORT GraphClassityBase* GetGraphClassityBase();
