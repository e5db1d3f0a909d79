// SPDX-License-Identifier: Apache-2.0
#include "inference/InferenceUnits.h"

#include "inference/ClassityUnit.h"
#include "inference/CodeDetectbase.h"
#include "inference/ImageResolutionBase.h"

// Defines construction and destruction where the unit types are complete, as deleting through
// unique_ptr requires.
InferenceUnits::InferenceUnits() = default;

InferenceUnits::~InferenceUnits() = default;
