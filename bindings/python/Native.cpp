// SPDX-License-Identifier: Apache-2.0
// kxscancode._native: the engine's C functions for the Python package, with the GIL released
// while the engine works.
#include "bindings/python/Gray.h"
#include "client/EngineCalls.h"
#include "client/Formats.h"
#include "client/FrameResult.h"
#include "tools/common/Inputs.h"

#include <opencv2/core/utility.hpp>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <set>
#include <tuple>

namespace py = pybind11;
using namespace kxtools;

namespace {

// Exposes the engine to Python as plain functions that exchange integers, bytes, tuples and lists.
// The handle is an integer that open returns and the caller passes back to scan, classify and
// finally close. Engine failures are returned as codes with a message instead of being raised,
// while an unsuitable image raises before the engine is called. Python objects are built only
// while the GIL is held, after the engine call has ended.
KXScanCodeHandle HandleOf(uintptr_t handle)
{
	return reinterpret_cast<KXScanCodeHandle>(handle);
}

// The handle is part of the tuple on failure too, so the caller can still pass it to close.
py::tuple Open()
{
	const OpenedEngine opened = OpenEngine();
	return py::make_tuple(opened.result, reinterpret_cast<uintptr_t>(opened.handle), opened.failure);
}

int32_t Close(uintptr_t handle)
{
	py::gil_scoped_release release;
	return DeInit(HandleOf(handle));
}

py::list Corners(const float (&c)[8])
{
	py::list corners;
	// The eight floats are x, y pairs: corner 2 is made of c[4] and c[5].
	for (int k = 0; k < 4; ++k)
		corners.append(py::make_tuple(c[2 * k], c[2 * k + 1]));
	return corners;
}

py::tuple Code(const FrameCodeOut& c)
{
	return py::make_tuple(py::bytes(c.text), py::bytes(c.bytes), ContentName(c.content), c.eci,
	                      c.format.empty() ? py::object(py::none()) : py::object(py::str(c.format)), c.codeType,
	                      CodeTypeName(c.codeType), StepName(c.step), c.region, Corners(c.corners), c.repeat);
}

// A stream's frame: (id, reset, scene changed).
using StreamArgs = std::optional<std::tuple<uint32_t, bool, bool>>;

// (return code, refused, last error, zoom, tracked, codes); refused: the engine did not scan the frame.
py::tuple Scan(uintptr_t handle, const py::array& image, bool extended, const StreamArgs& stream)
{
	const py::array gray = kxpy::ContiguousGray(image);
	StreamStep step;
	if (stream)
		std::tie(step.id, step.reset, step.sceneChanged) = *stream;
	FrameResult scan;
	bool refused = false;
	std::string lastError;
	{
		py::gil_scoped_release release;
		CallWatch watch;
		scan =
			ScanFrame(HandleOf(handle), static_cast<const uint8_t*>(gray.data()), static_cast<int32_t>(gray.shape(1)),
		              static_cast<int32_t>(gray.shape(0)), extended ? ScanMode::EveryCode : ScanMode::Process,
		              stream ? &step : nullptr, Printed::Untouched);
		refused = scan.ret != 0 && !watch.completed();
		lastError = watch.lastError();
	}
	py::list codes;
	for (const FrameCodeOut& c : CodesRead(scan))
		codes.append(Code(c));
	return py::make_tuple(scan.ret, refused, lastError, scan.code.zoomRatio, scan.tracked, codes);
}

// A picture file's bytes as the gray frame kxscan makes of the file; None when they are no picture.
py::object DecodePicture(const py::bytes& file)
{
	const std::string_view data = file;
	cv::Mat gray;
	{
		py::gil_scoped_release release;
		gray = DecodeGray(std::vector<uchar>(data.begin(), data.end()));
	}
	return gray.empty() ? py::object(py::none()) : py::object(kxpy::ArrayOf(gray));
}

// A picture file as kxscan reads it: (gray frame or None, why it could not be read).
py::tuple ReadPicture(const std::string& path)
{
	std::string why;
	cv::Mat gray;
	{
		py::gil_scoped_release release;
		gray = ReadGray(path, &why);
	}
	return py::make_tuple(gray.empty() ? py::object(py::none()) : py::object(kxpy::ArrayOf(gray)), why);
}

// The engine's names of the symbologies a comma-separated list names; ValueError for an unknown one.
std::set<std::string> Formats(const std::string& list)
{
	std::set<std::string> formats;
	std::string unknown;
	if (!ParseFormats(list, formats, unknown))
		throw py::value_error("not a symbology: '" + unknown + "' (known: " + KnownFormats() + ")");
	return formats;
}

// (return code, class, last error).
py::tuple Classify(uintptr_t handle, const py::array& image)
{
	const py::array gray = kxpy::ContiguousGray(image);
	int32_t cls = -1, ret = -1;
	std::string lastError;
	{
		py::gil_scoped_release release;
		CallWatch watch;
		ret = GraphClassifyProcess(HandleOf(handle), static_cast<const uint8_t*>(gray.data()),
		                           static_cast<int32_t>(gray.shape(1)), static_cast<int32_t>(gray.shape(0)), 1, 1, &cls,
		                           nullptr);
		lastError = watch.lastError();
	}
	return py::make_tuple(ret, cls, lastError);
}

} // namespace

PYBIND11_MODULE(_native, m)
{
	m.doc() = "The KXScanCode engine's C functions; use the kxscancode package.";
	m.attr("version") = KX_VERSION;
	m.def("open", &Open, "Init: (return code, handle, why it failed)");
	m.def("close", &Close, py::arg("handle"), "DeInit");
	m.def("scan", &Scan, py::arg("handle"), py::arg("gray"), py::arg("extended"), py::arg("stream") = py::none());
	m.def("decode_picture", &DecodePicture, py::arg("file"));
	m.def("read_picture", &ReadPicture, py::arg("path"));
	m.def("formats", &Formats, py::arg("names"));
	m.def(
		"keep_to_one_thread", [] { cv::setNumThreads(1); }, "OpenCV's work on the calling thread alone");
	m.def("classify", &Classify, py::arg("handle"), py::arg("gray"));
	m.def("engine_frame", &kxpy::EngineFrame, py::arg("image"), py::arg("bgr") = false,
	      "to_gray's frame, or an image larger than the engine takes as it is, for the engine to refuse");
	m.def("to_gray", &kxpy::ToGray, py::arg("image"), py::arg("bgr") = false,
	      "An image as the engine's 8-bit gray frame: a 2-D uint8 array as it is (made contiguous), "
	      "three or four channels converted as RGB(A), or BGR(A) with bgr=True");
}
