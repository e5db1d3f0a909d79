# SPDX-License-Identifier: Apache-2.0
import os
from typing import Any, Iterable, Iterator, List, NamedTuple, Optional, Tuple, Union

import numpy

__version__: str
CONTENT_TYPES: Tuple[str, ...]

# A path, a picture file's bytes, a Pillow image, or an array (anything numpy.asarray takes).
Image = Union[str, os.PathLike, bytes, bytearray, memoryview, numpy.ndarray, Any]
Formats = Optional[Union[str, Iterable[str]]]

class Error(RuntimeError):
    code: int
    message: str
    def __init__(self, code: int, message: str) -> None: ...

class Result:
    text: str
    bytes: bytes
    content: str
    eci: bool
    format: Optional[str]
    class_: str
    class_id: int
    corners: List[Tuple[float, float]]
    orientation: int
    step: str
    region: int
    zoom: float
    tracked: bool
    repeat: bool

class Stream:
    def __init__(self, scanner: "Scanner") -> None: ...
    @property
    def id(self) -> int: ...
    def scan(self, image: Image, bgr: bool = ..., formats: Formats = ..., scene_changed: bool = ...) -> List[Result]: ...
    def reset(self) -> None: ...

class Scanner:
    def __init__(self) -> None: ...
    @property
    def handle(self) -> int: ...
    @property
    def closed(self) -> bool: ...
    def scan(self, image: Image, extended: bool = ..., bgr: bool = ..., formats: Formats = ...) -> List[Result]: ...
    def stream(self) -> Stream: ...
    def classify(self, image: Image, bgr: bool = ...) -> int: ...
    def close(self) -> None: ...
    def __enter__(self) -> "Scanner": ...
    def __exit__(self, *exc: object) -> None: ...

class FileResult(NamedTuple):
    path: Any
    results: List[Result]
    error: Optional[BaseException]

def to_gray(image: Image, bgr: bool = ...) -> numpy.ndarray: ...
def scan(image: Image, extended: bool = ..., bgr: bool = ..., formats: Formats = ...) -> List[Result]: ...
def stream() -> Stream: ...
def classify(image: Image, bgr: bool = ...) -> int: ...
def scan_many(paths: Iterable[Any], workers: Optional[int] = ..., extended: bool = ..., formats: Formats = ...,
              chunksize: int = ...) -> Iterator[FileResult]: ...
