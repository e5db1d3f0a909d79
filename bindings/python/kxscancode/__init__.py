# SPDX-License-Identifier: Apache-2.0
"""Scan pictures for 2-D codes with the KXScanCode engine.

    import kxscancode
    for code in kxscancode.scan(image):   # a NumPy array, an OpenCV or a Pillow image
        print(code.format, code.text, code.corners)

The engine is opened on first use and closed when the interpreter exits; a Scanner opens and
closes it explicitly. Every Scanner of a process is the same engine: Init hands out one handle,
the models are loaded once and unloaded with the last close. The calls are serialised by the
engine's lock; the GIL is released while the engine works, so other threads run meanwhile.

The module receives the engine's log (KXLogSetCallback) to give failed calls their message;
the engine's other messages are dropped. While the engine opens, what the library prints on
standard output and standard error (the model files it read) is kept off the process's.
"""

import threading
import weakref

import numpy

from . import _native

__version__ = _native.version
__all__ = ["Error", "Result", "Scanner", "scan", "classify", "to_gray", "__version__"]


class Error(RuntimeError):
    """A call the engine failed: code is its return value, message the last error it logged."""

    def __init__(self, code, message):
        super().__init__(f"{message or 'the engine failed'} (return code {code})")
        self.code = code
        self.message = message


class Result:
    """One code of a frame.

    text: str, or bytes when the code's bytes are not UTF-8; format: the symbology as zxing-cpp
    names it ("QRCode", "DataMatrix", ...; None for Process, which does not say); class_: the
    class of the region it was read in ("qrcode", "othercode", ...), class_id its number; corners:
    four (x, y) pairs in frame pixels, the symbol's top-left, top-right, bottom-right, bottom-left
    (for Process region 0's crop box); step: what read it ("pipeline", "unrectified", ...);
    region: the detector region it was read in (0 is the one Process reports, -1 the whole frame);
    zoom: the camera zoom the engine recommends for the next frames.
    """

    __slots__ = ("text", "format", "class_", "class_id", "corners", "step", "region", "zoom")

    def __init__(self, raw, zoom):
        text, self.format, self.class_id, self.class_, self.step, self.region, self.corners = raw
        try:
            self.text = text.decode("utf-8")
        except UnicodeDecodeError:
            self.text = text
        self.zoom = zoom

    def __repr__(self):
        return (f"Result(text={self.text!r}, format={self.format!r}, class_={self.class_!r}, "
                f"step={self.step!r}, corners={self.corners!r}, zoom={self.zoom:.2f})")


def to_gray(image, bgr=False):
    """The image as the engine sees it: a C-contiguous 2-D uint8 array.

    image is a 2-D uint8 array of any strides, an (height, width, 3 or 4) one in RGB(A) order, or
    BGR(A) with bgr=True (OpenCV's order), or anything numpy.asarray takes (a Pillow image).
    Colour becomes gray as OpenCV's cvtColor makes it, as kxscan does. An image larger than the
    engine takes (32768 pixels a side, 2**27 in all) raises ValueError before anything is copied.
    """
    return _native.to_gray(numpy.asarray(image), bgr)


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

    def scan(self, image, extended=True, bgr=False):
        """Every code of the frame, as a list of Result; an empty list when there is none.

        extended=True scans with ProcessExtended and every option (every code, retries, other
        symbologies, codes that fill the frame, the hard cases, texts of any length);
        extended=False with Process: at most one code, its text at most 1000 bytes.
        """
        gray = _native.engine_frame(numpy.asarray(image), bgr)
        code, refused, message, zoom, codes = _native.scan(self._live_handle(), gray, bool(extended))
        if refused:
            raise Error(code, message)
        return [Result(raw, zoom) for raw in codes]

    def classify(self, image, bgr=False):
        """The class GraphClassifyProcess gives the whole picture: 0 when it shows a code, 1 when not."""
        code, cls, message = _native.classify(self._live_handle(), _native.engine_frame(numpy.asarray(image), bgr))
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


def scan(image, extended=True, bgr=False):
    """Scanner.scan with the module's engine, opened on first use and closed at exit."""
    return _scanner().scan(image, extended=extended, bgr=bgr)


def classify(image, bgr=False):
    """Scanner.classify with the module's engine, opened on first use and closed at exit."""
    return _scanner().classify(image, bgr=bgr)
