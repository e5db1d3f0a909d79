# SPDX-License-Identifier: Apache-2.0
"""What scan() takes (paths, picture bytes, buffers, Pillow images of every mode) and what its
results say (raw bytes, formats=, orientation), the stream scanner, and the type stubs."""

import ast
import inspect
import os
import pathlib
import subprocess

import numpy
import pytest

import kxscancode

SAMPLE = pathlib.Path(os.environ["KX_SAMPLE"])
SAMPLE_TEXT = "Hello from KXScanCode! This QR code was drawn by samples/MakeSample.cpp."


@pytest.fixture(scope="module")
def pictures(tmp_path_factory):
	"""binary.png (ff fe 00 01 "binary"), shift-jis.png ("あいう" in Shift-JIS), three.png (a QR
    code "left QR", a Data Matrix "a matrix", an EAN-13 9780201379624)."""
	maker = os.environ.get("KX_SYMBOL_PICTURES")
	if not maker:
		pytest.skip("no kx_symbol_pictures")
	folder = tmp_path_factory.mktemp("pictures")
	subprocess.run([maker, str(folder)], check=True, timeout=60)
	return folder


@pytest.fixture(scope="module")
def sample_gray():
	return kxscancode.to_gray(SAMPLE)


def texts(results):
	return sorted((r.format, r.text) for r in results)


@pytest.mark.parametrize("kind", ["str", "pathlib", "bytes", "bytearray", "memoryview", "2-D memoryview", "array"])
def test_every_kind_of_input_gives_the_same_frame(kind, sample_gray):
	data = SAMPLE.read_bytes()
	image = {"str": str(SAMPLE), "pathlib": SAMPLE, "bytes": data, "bytearray": bytearray(data),
	         "memoryview": memoryview(data), "2-D memoryview": memoryview(sample_gray), "array": sample_gray}[kind]
	assert numpy.array_equal(kxscancode.to_gray(image), sample_gray)
	assert texts(kxscancode.scan(image)) == [("QRCode", SAMPLE_TEXT)]


def test_a_path_reads_as_kxscan_reads_it(sample_gray):
	cv2 = pytest.importorskip("cv2")
	assert numpy.array_equal(sample_gray, cv2.imread(str(SAMPLE), cv2.IMREAD_GRAYSCALE))


@pytest.mark.parametrize("make, error", [
    (lambda d: d / "absent.png", FileNotFoundError),
    (lambda d: d, IsADirectoryError),
    (lambda d: (d / "notes.png").write_text("not a picture") and d / "notes.png", ValueError),
    (lambda d: b"not a picture", ValueError),
    (lambda d: b"", ValueError),
])
def test_inputs_that_are_no_picture(tmp_path, make, error):
	with pytest.raises(error):
		kxscancode.scan(make(tmp_path))


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads any file")
def test_an_unreadable_file_says_why(tmp_path):
	locked = tmp_path / "locked.png"
	locked.write_bytes(SAMPLE.read_bytes())
	locked.chmod(0)
	with pytest.raises(PermissionError):
		kxscancode.scan(locked)


def pillow_modes(sample_gray):
	image = pytest.importorskip("PIL.Image")
	gray = image.fromarray(sample_gray)
	wide = sample_gray.astype(numpy.uint16) * 257
	made = {mode: gray.convert(mode) for mode in
	        ("L", "LA", "P", "PA", "RGB", "RGBA", "RGBX", "CMYK", "YCbCr", "HSV", "I", "F")}
	made["1"] = gray.convert("1", dither=image.Dither.NONE)
	made["La"] = gray.convert("LA").convert("La")
	made["RGBa"] = gray.convert("RGBA").convert("RGBa")
	made["I;16"] = image.fromarray(wide)
	made["I;16B"] = image.fromarray(wide.astype(">u2"), mode="I;16B")
	made["I (16-bit PNG)"] = image.fromarray(wide.astype(numpy.int32), mode="I")
	return made


MODES = ["1", "L", "LA", "La", "P", "PA", "RGB", "RGBA", "RGBa", "RGBX", "CMYK", "YCbCr", "HSV", "I", "F", "I;16",
         "I;16B", "I (16-bit PNG)"]


@pytest.mark.parametrize("mode", MODES)
def test_pillow_images_of_every_mode(mode, sample_gray):
	picture = pillow_modes(sample_gray)[mode]
	gray = kxscancode.to_gray(picture)
	assert gray.shape == sample_gray.shape and gray.dtype == numpy.uint8
	if mode != "1":  # thresholded: black and white only
		assert numpy.abs(gray.astype(int) - sample_gray).max() <= 1
	assert texts(kxscancode.scan(picture)) == [("QRCode", SAMPLE_TEXT)]


def test_binary_payloads_keep_their_bytes(pictures):
	(code,) = kxscancode.scan(pictures / "binary.png")
	assert code.bytes == b"\xff\xfe\x00\x01binary"
	assert code.text == "\xff\xfe\x00\x01binary"  # zxing-cpp's text: the bytes as ISO 8859-1
	assert (code.content, code.eci) == ("binary", True)


def test_shift_jis_keeps_its_bytes_beside_the_text(pictures):
	(code,) = kxscancode.scan(pictures / "shift-jis.png")
	assert code.text == "あいう"
	assert code.bytes == "あいう".encode("shift_jis") == b"\x82\xa0\x82\xa2\x82\xa4"
	assert code.content == "text"


def test_process_gives_the_texts_bytes(sample_gray):
	(code,) = kxscancode.scan(sample_gray, extended=False)
	assert code.bytes == SAMPLE_TEXT.encode()


@pytest.mark.parametrize("formats, expected", [
    (None, {"QRCode", "DataMatrix", "EAN-13"}),
    ("qrcode", {"QRCode"}),
    ("EAN-13,datamatrix", {"DataMatrix", "EAN-13"}),
    (["ean13", "QR Code"], {"QRCode", "EAN-13"}),
    ("aztec", set()),
])
def test_formats_choose_the_symbologies(pictures, formats, expected):
	found = kxscancode.scan(pictures / "three.png", formats=formats)
	assert {r.format for r in found} == expected


@pytest.mark.parametrize("formats, extended", [("qrcode,nonsense", True), ([], True), ("", True), ("qrcode", False)])
def test_formats_that_cannot_be_chosen(pictures, formats, extended):
	with pytest.raises(ValueError):
		kxscancode.scan(pictures / "three.png", formats=formats, extended=extended)


@pytest.mark.parametrize("turns, degrees", [(0, 0), (1, -90), (2, 180), (3, 90)])
def test_orientation_follows_the_symbol(sample_gray, turns, degrees):
	# numpy.rot90 turns anticlockwise; the sample's code stands a few degrees clockwise of upright.
	(code,) = kxscancode.scan(numpy.ascontiguousarray(numpy.rot90(sample_gray, turns)))
	off = (code.orientation - degrees + 180) % 360 - 180
	assert 0 <= off <= 10, code.orientation


def test_a_stream_tracks_its_codes_and_tells_repeats(sample_gray):
	with kxscancode.Scanner() as scanner:
		stream = scanner.stream()
		first, second = stream.scan(sample_gray), stream.scan(sample_gray)
		assert texts(first) == texts(second) == [("QRCode", SAMPLE_TEXT)]
		assert (first[0].tracked, first[0].repeat) == (False, False)
		assert (second[0].tracked, second[0].repeat) == (True, True)
		stream.reset()
		assert (stream.scan(sample_gray)[0].repeat, stream.scan(sample_gray, scene_changed=True)[0].tracked) == (
		    False, False)
		other = scanner.stream()
		assert other.id != stream.id and not other.scan(sample_gray)[0].repeat
	assert not kxscancode.scan(sample_gray)[0].tracked  # the stateless scan keeps nothing


def test_a_closed_scanners_stream_refuses_frames(sample_gray):
	scanner = kxscancode.Scanner()
	stream = scanner.stream()
	scanner.close()
	with pytest.raises(ValueError):
		stream.scan(sample_gray)


def parameters(function):
	a = function.args
	return [p.arg for p in a.args + ([a.vararg] if a.vararg else []) + a.kwonlyargs + ([a.kwarg] if a.kwarg else [])]


def stub_signatures():
	tree = ast.parse((pathlib.Path(kxscancode.__file__).parent / "__init__.pyi").read_text())
	found = {}
	for node in tree.body:
		if isinstance(node, ast.FunctionDef):
			found[node.name] = parameters(node)
		elif isinstance(node, ast.ClassDef):
			for item in node.body:
				if isinstance(item, ast.FunctionDef):
					found[f"{node.name}.{item.name}"] = parameters(item)
				elif isinstance(item, ast.AnnAssign):
					found[f"{node.name}.{item.target.id}"] = None
			found[node.name] = None
		elif isinstance(node, ast.AnnAssign):
			found[node.target.id] = None
	return found


def test_the_stubs_say_what_the_module_has():
	stubs = stub_signatures()
	assert set(kxscancode.__all__) <= set(stubs), "names of __all__ without a stub"
	for name in kxscancode.__all__:
		public = getattr(kxscancode, name)
		members = [(f"{name}.{m}", v) for m, v in vars(public).items() if not m.startswith("_") or m in
		           ("__init__", "__enter__", "__exit__")] if inspect.isclass(public) else [(name, public)]
		for qualified, member in members:
			if inspect.isfunction(member):
				assert stubs.get(qualified) == list(inspect.signature(member).parameters), qualified
	for field in kxscancode.Result.__slots__:
		assert f"Result.{field}" in stubs, field
