// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "inference/NpuNetwork.h"
#include "inference/UnitLoader.h"

#include <cstddef>
#include <cstdint>

// What tells the two classification units apart: input size, score count, dequantization and texts.
struct ClassifierModel
{
	size_t inputBytes;
	int32_t scores;
	int32_t offset;
	float scale;
	bool logScores;   // the first two score bytes go to the debug log
	const char* name; // of the load flag message
	UnitLoadTexts loadTexts;
	UnitLoadTexts onDemandTexts;
};

// LoadModel, UnloadModel and Process of a classification unit whose network reports loaded.
int32_t ClassifierLoadModel(NpuNetwork& network, bool loaded, const ClassifierModel& model);
int32_t ClassifierUnloadModel(NpuNetwork& network, bool loaded);
int32_t ClassifierProcess(NpuNetwork& network, bool loaded, float* input, float* output, int32_t count,
                          const ClassifierModel& model);

// Copies the input into the network, runs it and writes count (at most model.scores) scores.
int32_t ClassifierInference(Network& network, float* input, float* output, int32_t count, const ClassifierModel& model);
