// SPDX-License-Identifier: Apache-2.0
#include "inference/InferenceUnits.h"

#include "inference/CodeClassityBase.h"
#include "inference/CodeDetectbase.h"
#include "inference/GraphClassityBase.h"
#include "inference/ImageResolutionBase.h"

InferenceUnits::InferenceUnits() = default;

InferenceUnits::~InferenceUnits() = default;
