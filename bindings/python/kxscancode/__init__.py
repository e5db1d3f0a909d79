# SPDX-License-Identifier: Apache-2.0
"""Scan pictures for 2-D codes with the KXScanCode engine.

    import kxscancode
    for code in kxscancode.scan("photo.jpg"):   # a path, picture bytes, an array or a Pillow image
        print(code.format, code.text, code.bytes, code.corners)

The engine is opened on first use and closed when the interpreter exits; a Scanner opens and
closes it explicitly. Every Scanner of a process is the same engine: Init hands out one handle,
the models are loaded once and unloaded with the last close. The calls are serialised by the
engine's lock; the GIL is released while the engine works, so other threads run meanwhile, but
only processes scan at once: scan_many() spreads pictures over a pool of them.

The module receives the engine's log (KXLogSetCallback) to give failed calls their message;
the engine's other messages are dropped. While the engine opens, what the library prints on
standard output and standard error (the model files it read) is kept off the process's.
"""

import concurrent.futures
import itertools
import math
import multiprocessing
import os
import threading
import typing
import weakref

import numpy

from . import _native

__version__ = _native.version
__all__ = ["Error", "Result", "Scanner", "Stream", "FileResult", "scan", "scan_many", "stream", "classify",
           "to_gray", "single_core", "__version__"]

class Error(RuntimeError):
	"""A call the engine failed: code is its return value, message the last error it logged."""

	def __init__(self, code, message):
		super().__init__(f"{message or 'the engine failed'} (return code {code})")
		self.code = code
		self.message = message


def _orientation(corners):
	# The direction of the symbol's left-to-right axis in degrees, as zxing-cpp gives it.
	(x0, y0), (x1, y1), (x2, y2), (x3, y3) = corners
	dx, dy = (x1 + x2) - (x0 + x3), (y1 + y2) - (y0 + y3)
	return 0 if dx == dy == 0 else round(math.degrees(math.atan2(dy, dx)))


class Result:
	"""One code of a frame.

    text: the text (str) as zxing-cpp renders the code's bytes in their character set; bytes: the
    bytes the code holds (binary payloads, Shift-JIS, ... as they are; from Process the text's
    UTF-8 bytes); content: how the bytes read, zxing-cpp's hint ("text", "binary", "mixed", "gs1",
    "iso15434", "unknown-eci"); eci: the code named its character sets; format: the symbology as
    zxing-cpp names it ("QRCode", "DataMatrix", ...; None for Process, which does not say);
    class_: the class of the region it was read in ("qrcode", "othercode", ...), class_id its
    number; corners: four (x, y) pairs in frame pixels, the symbol's top-left, top-right,
    bottom-right, bottom-left (for Process region 0's crop box); orientation: the direction of the
    symbol's top edge in degrees (0 upright, 90 turned clockwise, -90 anticlockwise, 180 upside
    down); step: what read it ("pipeline", "unrectified", ...); region: the detector region it was
    read in (0 is the one Process reports, -1 the whole frame); zoom: the camera zoom the engine
    recommends for the next frames. In a stream: tracked, the frame was read where the stream's
    codes were, without the detector; repeat, the code was read in the stream's previous frames.
    """

	__slots__ = ("text", "bytes", "content", "eci", "format", "class_", "class_id", "corners", "orientation",
	             "step", "region", "zoom", "tracked", "repeat")

	def __repr__(self):
		return (f"Result(text={self.text!r}, format={self.format!r}, class_={self.class_!r}, "
		        f"step={self.step!r}, corners={self.corners!r}, zoom={self.zoom:.2f})")


def _deep_gray(values, sixteen_bits):
	# Samples of more than 8 bits: 16-bit ones (Pillow's I;16, and "I" beyond 255, as it opens
	# 16-bit PNGs) scaled as kxscan reads them, others (float "F") as 0 to 255.
	if values.dtype.kind == "f":
		return numpy.clip(numpy.rint(values), 0, 255).astype(numpy.uint8)
	wide = numpy.clip(values.astype(numpy.int64), 0, 65535)
	if sixteen_bits or wide.max(initial=0) > 255:
		return ((wide + 128) // 257).astype(numpy.uint8)
	return wide.astype(numpy.uint8)


def _result(raw, zoom, tracked):
	r = Result.__new__(Result)
	(text, r.bytes, r.content, r.eci, r.format, r.class_id, r.class_, r.step, r.region, r.corners, r.repeat) = raw
	r.text = text.decode("utf-8", "replace")
	r.orientation = _orientation(r.corners)
	r.zoom = zoom
	r.tracked = tracked
	return r


def _pillow_gray(image):
	# Pillow's modes as 8-bit gray or RGB(A), whose gray the engine's conversion makes.
	mode = image.mode
	if mode in ("L", "RGB", "RGBA", "RGBX"):
		return numpy.asarray(image)
	if mode in ("I", "F") or mode.startswith("I;16"):
		return _deep_gray(numpy.asarray(image), mode.startswith("I;16"))
	if mode in ("LA", "La"):
		return numpy.ascontiguousarray(numpy.asarray(image)[:, :, 0])
	if mode == "1":
		return numpy.asarray(image.convert("L"))
	return numpy.asarray(image.convert("RGB"))  # palettes, CMYK, YCbCr, LAB, HSV, ...


def _is_picture_file(image):
	return isinstance(image, (bytes, bytearray)) or (isinstance(image, memoryview) and image.ndim <= 1)


def _gray(image, bgr, arrays):
	# A path, a picture file or a Pillow image as an array, which arrays (the native conversion)
	# makes the engine's frame.
	if isinstance(image, (str, os.PathLike)):
		path = os.fspath(image)
		with open(path, "rb"):  # the reason a file cannot be read, as Python names it
			pass
		gray, why = _native.read_picture(path)
		if gray is None:
			raise ValueError(f"{path}: {why}")
		return gray
	if _is_picture_file(image):
		gray = _native.decode_picture(bytes(image))
		if gray is None:
			raise ValueError("not a picture the image library reads")
		return gray
	if hasattr(image, "mode") and hasattr(image, "convert"):
		image = _pillow_gray(image)
		bgr = False
	return arrays(numpy.asarray(image), bgr)


def to_gray(image, bgr=False):
	"""The image as the engine sees it: a C-contiguous 2-D uint8 array.

    image is a path (str or os.PathLike) of a picture file, read as kxscan reads it; a picture
    file's bytes (bytes, bytearray or a 1-D memoryview: png, jpg, webp, ...); a Pillow image of
    any mode; a 2-D uint8 array of any strides, an (height, width, 3 or 4) one in RGB(A) order, or
    BGR(A) with bgr=True (OpenCV's order), or anything numpy.asarray takes (a buffer with a
    shape). Colour becomes gray as OpenCV's cvtColor makes it, as kxscan does. A path that cannot
    be opened raises OSError (FileNotFoundError, PermissionError, ...), a file that is no picture
    ValueError, an image larger than the engine takes (32768 pixels a side, 2**27 in all)
    ValueError before anything is copied.
    """
	return _gray(image, bgr, _native.to_gray)


def _engine_frame(image, bgr):
	# to_gray's frame, or an image larger than the engine takes as it is, for the engine to refuse.
	return _gray(image, bgr, _native.engine_frame)


def _wanted(formats, extended):
	if formats is None:
		return None
	if not extended:
		raise ValueError("formats needs extended=True: Process does not say a code's symbology")
	names = formats if isinstance(formats, str) else ",".join(formats)
	if not names:
		raise ValueError("formats names no symbology")
	return _native.formats(names)


def _results(answer, wanted):
	code, refused, message, zoom, tracked, codes = answer
	if refused:
		raise Error(code, message)
	results = [_result(raw, zoom, tracked) for raw in codes]
	return results if wanted is None else [r for r in results if r.format in wanted]


_stream_ids = itertools.count(1)
_stream_ids_lock = threading.Lock()


class Stream:
	"""A camera's stream of frames, for a preview loop: each frame is scanned as the next of this
    stream (ProcessExtended's stream option with every other option): it first looks where the
    stream's codes were, without the detector, and tells codes read in its last frames
    (Result.repeat). The first frame starts the stream afresh, so does the one after reset().

    The engine keeps at most 8 streams a process; a ninth drops the one used longest ago, whose
    next frame then starts afresh.
    """

	def __init__(self, scanner):
		self._scanner = scanner
		with _stream_ids_lock:
			self._id = (next(_stream_ids) - 1) % 0xFFFFFFFF + 1  # 1 to 2^32 - 1
		self._reset = True

	@property
	def id(self):
		return self._id

	def scan(self, image, bgr=False, formats=None, scene_changed=False):
		"""Every code of the frame, as Scanner.scan; scene_changed=True when the app knows the view
        changed (a cut, the camera switched), so that the detector runs on this frame."""
		wanted = _wanted(formats, True)
		gray = _engine_frame(image, bgr)
		answer = _native.scan(self._scanner._live_handle(), gray, True, (self._id, self._reset, bool(scene_changed)))
		self._reset = False
		return _results(answer, wanted)

	def reset(self):
		"""The next frame starts the stream afresh."""
		self._reset = True


class Scanner:
	"""The engine, opened by the constructor (Init) and closed by close() (DeInit); a context
    manager. Raises Error when Init fails, naming the vendor root it looked in."""

	def __init__(self):
		code, handle, failure = _native.open()
		if code != 0:
			_native.close(handle)  # every Init is owed its DeInit
			raise Error(code, failure)
		self._handle = handle
		self._finalizer = weakref.finalize(self, _native.close, handle)

	@property
	def handle(self):
		"""The engine handle, as an int: the same for every Scanner of the process."""
		return self._handle

	@property
	def closed(self):
		return not self._finalizer.alive

	def _live_handle(self):
		if self.closed:
			raise ValueError("the Scanner is closed")
		return self._handle

	def scan(self, image, extended=True, bgr=False, formats=None):
		"""Every code of the frame, as a list of Result; an empty list when there is none.

        image: anything to_gray takes. extended=True scans with ProcessExtended and every option
        (every code, retries, other symbologies, codes that fill the frame, the hard cases, texts
        of any length); extended=False with Process: at most one code, its text at most 1000
        bytes. formats: the symbologies to report, a list or a comma-separated string of names
        ("QRCode", "EAN-13", or as zbarimg names them: "qrcode", "ean13", ...); None for all.
        """
		wanted = _wanted(formats, extended)
		gray = _engine_frame(image, bgr)
		return _results(_native.scan(self._live_handle(), gray, bool(extended)), wanted)

	def stream(self):
		"""A new Stream of frames on this engine."""
		self._live_handle()
		return Stream(self)

	def classify(self, image, bgr=False):
		"""The class GraphClassifyProcess gives the whole picture: 0 when it shows a code, 1 when not."""
		code, cls, message = _native.classify(self._live_handle(), _engine_frame(image, bgr))
		if code != 0:
			raise Error(code, message)
		return cls

	def close(self):
		"""DeInit; the models go with the process's last open engine. Closing twice is harmless."""
		self._finalizer()

	def __enter__(self):
		return self

	def __exit__(self, *exc):
		self.close()


_default = None
_default_lock = threading.Lock()


def _scanner():
	global _default
	with _default_lock:
		if _default is None:
			_default = Scanner()
		return _default


def scan(image, extended=True, bgr=False, formats=None):
	"""Scanner.scan with the module's engine, opened on first use and closed at exit."""
	return _scanner().scan(image, extended=extended, bgr=bgr, formats=formats)


def stream():
	"""A new Stream of frames on the module's engine."""
	return _scanner().stream()


def classify(image, bgr=False):
	"""Scanner.classify with the module's engine, opened on first use and closed at exit."""
	return _scanner().classify(image, bgr=bgr)


class FileResult(typing.NamedTuple):
	"""What scan_many gives for one input: its codes, or the error that stopped it (the codes then
    an empty list)."""

	path: typing.Any
	results: list
	error: typing.Optional[BaseException]


def _scan_one(path, extended, formats):
	try:
		return FileResult(path, scan(path, extended=extended, formats=formats), None)
	except (OSError, ValueError, Error) as e:
		return FileResult(path, [], e)


def single_core():
	"""For a process that is one of many scanning at once (scan_many's, a Dask worker's): keeps the
    engine's image work (OpenCV's) to the calling thread, as kxscan -j does, so that the processes
    do not contend for the cores; unless KX_ADAPTER_THREADS is set, which then decides."""
	if "KX_ADAPTER_THREADS" not in os.environ:
		_native.keep_to_one_thread()


def _cores():
	try:
		return len(os.sched_getaffinity(0))
	except AttributeError:  # pragma: no cover - not Linux
		return os.cpu_count() or 1


def scan_many(paths, workers=None, extended=True, formats=None, chunksize=4):
	"""Scans many pictures at once, yielding a FileResult per input in the order of paths.

    paths: picture paths (or anything scan takes that pickles, such as picture bytes). workers:
    the processes that scan, each with an engine of its own (the engine serialises the calls of
    one process); None for one per core this process may run on; 1 scans here, in this process.
    The pool's processes are started afresh (multiprocessing's "spawn"), so a script that calls
    this needs the usual `if __name__ == "__main__":` guard. An input that cannot be read, or that
    the engine refuses, gives its error in the FileResult and the others go on.
    """
	paths = list(paths)
	_wanted(formats, extended)  # a bad name fails here, before any process starts
	workers = _cores() if workers is None else int(workers)
	if workers < 1:
		raise ValueError("workers must be at least 1")
	if workers == 1 or len(paths) <= 1:
		for path in paths:
			yield _scan_one(path, extended, formats)
		return
	context = multiprocessing.get_context("spawn")
	with concurrent.futures.ProcessPoolExecutor(min(workers, len(paths)), mp_context=context,
	                                            initializer=single_core) as pool:
		yield from pool.map(_scan_one, paths, itertools.repeat(extended), itertools.repeat(formats),
		                    chunksize=max(1, int(chunksize)))
