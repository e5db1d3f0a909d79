// SPDX-License-Identifier: Apache-2.0
#include "bindings/python/Gray.h"

#include "KXScanCode.h"

#include <opencv2/imgproc.hpp>

#include <climits>
#include <cstdint>
#include <string>

namespace py = pybind11;

namespace kxpy {

namespace {

// Checks images from Python and turns them into packed 8-bit gray frames. ToGray tests type and
// shape, then size, and only then copies; the size test and Packed read the first two dimensions
// unasked, so CheckShape must come first. EngineFrame and ContiguousGray work as a pair: the first
// passes an oversized image on untouched, and the second lets it through. An array that is already
// contiguous gray is returned itself, so the result may share memory with the caller's image.
void CheckShape(const py::array& image)
{
	if (!image.dtype().is(py::dtype::of<uint8_t>()))
		throw py::type_error("kxscancode wants 8-bit images (dtype uint8), not "
		                     + py::str(image.dtype()).cast<std::string>());
	const bool channels = image.ndim() == 3 && (image.shape(2) == 1 || image.shape(2) == 3 || image.shape(2) == 4);
	if (image.ndim() != 2 && !channels)
		throw py::value_error("kxscancode wants a 2-D gray image or an (height, width, 1, 3 or 4) colour one");
	if (image.shape(0) < 1 || image.shape(1) < 1 || image.shape(0) > INT_MAX || image.shape(1) > INT_MAX)
		throw py::value_error("kxscancode wants an image of at least one pixel, and fewer than 2^31 a side");
}

// An (h, w, 1) array fails this even when contiguous, so ToGray packs it into the 2-D form.
bool IsContiguousGray(const py::array& image)
{
	return image.ndim() == 2 && (image.flags() & py::array::c_style) != 0;
}

bool EngineTakes(const py::array& image)
{
	const py::ssize_t rows = image.shape(0), cols = image.shape(1);
	// The side limits are tested first, so the product is formed only for sides within them.
	return rows <= KX_MAX_FRAME_SIDE && cols <= KX_MAX_FRAME_SIDE && rows * cols <= KX_MAX_FRAME_PIXELS;
}

// Any strides, negative ones too: element by element into rows one after another.
cv::Mat Packed(const py::array& image)
{
	const int rows = static_cast<int>(image.shape(0)), cols = static_cast<int>(image.shape(1));
	const int channels = image.ndim() == 3 ? static_cast<int>(image.shape(2)) : 1;
	cv::Mat out(rows, cols, CV_8UC(channels));
	const auto* base = static_cast<const uint8_t*>(image.data());
	// Strides count bytes, which equal elements for uint8. A view flipped top to bottom starts at
	// its last stored row with a negative s0: for rows of 4 bytes, y = 2 reads from base - 8.
	const py::ssize_t s0 = image.strides(0), s1 = image.strides(1), s2 = image.ndim() == 3 ? image.strides(2) : 0;
	for (int y = 0; y < rows; ++y) {
		uint8_t* row = out.ptr<uint8_t>(y);
		for (int x = 0; x < cols; ++x)
			for (int c = 0; c < channels; ++c)
				*row++ = base[y * s0 + x * s1 + c * s2];
	}
	return out;
}

// Takes 3 or 4 channels, and anything but 3 is treated as 4, so ToGray handles a single channel
// before calling it. Alpha does not affect the gray value.
int Conversion(int channels, bool bgr)
{
	if (channels == 3)
		return bgr ? cv::COLOR_BGR2GRAY : cv::COLOR_RGB2GRAY;
	return bgr ? cv::COLOR_BGRA2GRAY : cv::COLOR_RGBA2GRAY;
}

} // namespace

py::array ToGray(const py::array& image, bool bgr)
{
	CheckShape(image);
	// Refused before the copy, which for a broadcast or strided view could be gigabytes.
	if (!EngineTakes(image))
		throw py::value_error("kxscancode: a " + std::to_string(image.shape(1)) + " x " + std::to_string(image.shape(0))
		                      + " image is larger than the engine takes (" + std::to_string(KX_MAX_FRAME_SIDE)
		                      + " pixels a side, " + std::to_string(KX_MAX_FRAME_PIXELS) + " in all)");
	if (IsContiguousGray(image))
		return image;
	cv::Mat packed = Packed(image);
	cv::Mat gray;
	if (packed.channels() == 1)
		gray = packed;
	else
		cv::cvtColor(packed, gray, Conversion(packed.channels(), bgr));
	return ArrayOf(gray);
}

py::array ArrayOf(const cv::Mat& gray)
{
	py::array_t<uint8_t> out({gray.rows, gray.cols});
	// Copied row by row because a cv::Mat may have padding between rows, while the new array has
	// none.
	for (int y = 0; y < gray.rows; ++y)
		std::copy(gray.ptr<uint8_t>(y), gray.ptr<uint8_t>(y) + gray.cols, out.mutable_data(y, 0));
	return std::move(out);
}

py::array EngineFrame(const py::array& image, bool bgr)
{
	CheckShape(image);
	// A wrong type or shape has already raised; only excess size is left for the engine to refuse.
	return EngineTakes(image) ? ToGray(image, bgr) : image;
}

py::array ContiguousGray(const py::array& gray)
{
	CheckShape(gray);
	// Contiguity is required only within the engine's limits. A transposed view of a small gray
	// image raises here, while an oversized image passes in any layout.
	if (EngineTakes(gray) && !IsContiguousGray(gray))
		throw py::value_error("kxscancode: the engine takes the gray image to_gray makes");
	return gray;
}

} // namespace kxpy
