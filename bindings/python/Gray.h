// SPDX-License-Identifier: Apache-2.0
#pragma once

// Images from Python as the engine's frames: 8-bit gray, rows one after another.

#include <opencv2/core.hpp>

#include <pybind11/numpy.h>

namespace kxpy {

// A 2-D uint8 array of any strides, or an (h, w, 1|3|4) one whose colours are RGB(A), or BGR(A)
// when bgr is set, as a C-contiguous 2-D uint8 array (the array itself when it already is one).
// Colour becomes gray as OpenCV's cvtColor makes it, as kxscan does. Raises TypeError for another
// element type, ValueError for another shape, an empty image or one larger than the engine takes
// (KX_MAX_FRAME_SIDE, KX_MAX_FRAME_PIXELS), before anything is copied.
pybind11::array ToGray(const pybind11::array& image, bool bgr);

// What the scanning functions hand the engine: ToGray's frame, or an image larger than the engine
// takes as it is, uncopied, for the engine to refuse by its size (reading none of it).
pybind11::array EngineFrame(const pybind11::array& image, bool bgr);

// An 8-bit gray image as a new C-contiguous 2-D uint8 array.
pybind11::array ArrayOf(const cv::Mat& gray);

// EngineFrame's result for the engine's call.
pybind11::array ContiguousGray(const pybind11::array& gray);

} // namespace kxpy
