// SPDX-License-Identifier: Apache-2.0
#pragma once

// The grid moved onto the modules themselves: a crumpled or creased code bends between its
// patterns, where only its data modules show where they are.

#include "decode/qr/GridModel.h"

#include <opencv2/core.hpp>

namespace kx::qr {

// Shifts the model, window by window of modules, to where the modules' samples are the most
// clearly dark or light (sampled at a module's edge, a gray lies between the two); a window whose
// modules are all alike says nothing and keeps its neighbours' shift.
void FitToModules(const cv::Mat& gray, int dimension, GridModel& model);

} // namespace kx::qr
