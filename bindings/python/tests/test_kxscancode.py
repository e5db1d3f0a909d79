# SPDX-License-Identifier: Apache-2.0
"""kxscancode on the sample and the shared photos: results, images of any layout, the engine's
life, errors."""

import json
import os
import pathlib
import shutil
import subprocess
import sys
import threading

import numpy
import pytest

import kxscancode

SAMPLE = pathlib.Path(os.environ["KX_SAMPLE"])
SAMPLE_TEXT = "Hello from KXScanCode! This QR code was drawn by samples/MakeSample.cpp."
PHOTOS = pathlib.Path(os.environ.get("KX_SHARED_TESTDATA", "")) / "photos" / "qrcode-2"


def read_gray(path):
	cv2 = pytest.importorskip("cv2")
	return cv2.imread(str(path), cv2.IMREAD_GRAYSCALE)


@pytest.fixture(scope="module")
def sample():
	return read_gray(SAMPLE)


def texts(results):
	return sorted((r.format, r.text) for r in results)


def test_sample_gives_every_field(sample):
	results = kxscancode.scan(sample)
	assert len(results) == 1
	code = results[0]
	assert (code.text, code.format, code.class_, code.class_id, code.step, code.region) == (
	    SAMPLE_TEXT, "QRCode", "qrcode", 0, "pipeline", 0)
	assert len(code.corners) == 4
	xs, ys = [x for x, _ in code.corners], [y for _, y in code.corners]
	assert 400 < min(xs) < max(xs) < 900 and 150 < min(ys) < max(ys) < 600
	assert code.zoom > 0
	assert "QRCode" in repr(code)


def test_process_gives_the_text_and_the_crop(sample):
	(code,) = kxscancode.scan(sample, extended=False)
	assert (code.text, code.format, code.step) == (SAMPLE_TEXT, None, "pipeline")
	(x0, y0), (x1, _), (_, y2), _ = code.corners
	assert x0 < x1 and y0 < y2


def test_a_frame_without_a_code_is_an_empty_list():
	blank = numpy.full((480, 640), 128, numpy.uint8)
	assert kxscancode.scan(blank) == []
	assert kxscancode.scan(blank, extended=False) == []


@pytest.mark.parametrize("layout", ["fortran", "flipped", "every-other-column", "padded-rows"])
def test_any_strides_give_the_same_codes(sample, layout):
	if layout == "fortran":
		view = numpy.asfortranarray(sample)
	elif layout == "flipped":
		view = sample[::-1, ::-1][::-1, ::-1]
	elif layout == "every-other-column":
		view = numpy.repeat(sample, 2, axis=1)[:, ::2]
	else:
		view = numpy.pad(sample, ((0, 0), (0, 64)))[:, :sample.shape[1]]
	assert not view.flags.c_contiguous or layout == "flipped"
	assert numpy.array_equal(kxscancode.to_gray(view), sample)
	assert texts(kxscancode.scan(view)) == [("QRCode", SAMPLE_TEXT)]


def test_colour_is_rgb_unless_bgr():
	cv2 = pytest.importorskip("cv2")
	rng = numpy.random.default_rng(7)
	colour = rng.integers(0, 256, (48, 64, 3), dtype=numpy.uint8)
	alpha = numpy.dstack([colour, numpy.full((48, 64), 255, numpy.uint8)])
	assert numpy.array_equal(kxscancode.to_gray(colour), cv2.cvtColor(colour, cv2.COLOR_RGB2GRAY))
	assert numpy.array_equal(kxscancode.to_gray(colour, bgr=True), cv2.cvtColor(colour, cv2.COLOR_BGR2GRAY))
	assert numpy.array_equal(kxscancode.to_gray(alpha), cv2.cvtColor(alpha, cv2.COLOR_RGBA2GRAY))
	assert numpy.array_equal(kxscancode.to_gray(colour[:, :, :1]), colour[:, :, 0])
	# OpenCV's own picture, in its order: the code reads as from kxscan.
	picture = cv2.imread(str(SAMPLE), cv2.IMREAD_COLOR)
	assert texts(kxscancode.scan(picture, bgr=True)) == [("QRCode", SAMPLE_TEXT)]


def test_pillow_images_through_the_array_interface():
	image = pytest.importorskip("PIL.Image")
	with image.open(SAMPLE) as picture:
		assert texts(kxscancode.scan(picture)) == [("QRCode", SAMPLE_TEXT)]
		assert texts(kxscancode.scan(picture.convert("RGB"))) == [("QRCode", SAMPLE_TEXT)]


@pytest.mark.parametrize("image, error", [
    (numpy.zeros((20, 20), numpy.float32), TypeError),
    (numpy.zeros((20, 20), numpy.uint16), TypeError),
    (numpy.zeros(400, numpy.uint8), ValueError),
    (numpy.zeros((20, 20, 2), numpy.uint8), ValueError),
    (numpy.zeros((0, 20), numpy.uint8), ValueError),
    (object(), TypeError),
])
def test_images_the_engine_cannot_take(image, error):
	with pytest.raises(error):
		kxscancode.scan(image)


def test_classify_says_the_sample_shows_a_code(sample):
	assert kxscancode.classify(sample) == 0
	with kxscancode.Scanner() as scanner:
		assert scanner.classify(numpy.full((300, 300), 255, numpy.uint8)) in (0, 1)


def test_scanners_share_one_engine(sample):
	with kxscancode.Scanner() as first, kxscancode.Scanner() as second:
		assert first.handle == second.handle != 0
		assert texts(first.scan(sample)) == texts(second.scan(sample))
	assert first.closed and second.closed
	with pytest.raises(ValueError):
		first.scan(sample)
	first.close()  # twice is harmless
	# The module's own engine is still open.
	assert texts(kxscancode.scan(sample)) == [("QRCode", SAMPLE_TEXT)]


def test_threads_scan_at_once(sample):
	found, errors = [], []

	def work():
		try:
			for _ in range(3):
				found.append(texts(kxscancode.scan(sample)))
		except Exception as e:  # pragma: no cover - reported below
			errors.append(e)

	threads = [threading.Thread(target=work) for _ in range(4)]
	for t in threads:
		t.start()
	for t in threads:
		t.join()
	assert not errors
	assert found == [[("QRCode", SAMPLE_TEXT)]] * 12


def run_python(code, **env):
	return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120,
	                      env={**os.environ, **env})


def init_failure(vendor_root, call="kxscancode.Scanner()"):
	"""What call raises in a new process whose engine looks in vendor_root: (code, message)."""
	run = run_python("import kxscancode, numpy\n"
	                 "try:\n"
	                 f"    {call}\n"
	                 "except kxscancode.Error as e:\n"
	                 "    print(e.code, e.message)\n", KX_VENDOR_ROOT=str(vendor_root))
	assert run.returncode == 0, run.stderr
	code, message = run.stdout.split(" ", 1)
	return int(code), message.strip()


def test_init_failure_raises_with_the_code_and_the_vendor_root(tmp_path):
	missing = tmp_path / "absent"
	code, message = init_failure(missing, "kxscancode.scan(numpy.zeros((64, 64), numpy.uint8))")
	assert code != 0
	assert message == f"Init returned {code} with the vendor root {missing}: no such folder"


@pytest.mark.parametrize("shape", [(1, 32769), (32769, 1, 3), (12000, 12000)])
def test_frames_larger_than_the_engine_takes_are_refused_uncopied(shape):
	# Broadcast views: no memory of their own, and a copy of the last would be 144 MB.
	view = numpy.broadcast_to(numpy.uint8(7), shape)
	with pytest.raises(ValueError, match="larger than the engine takes"):
		kxscancode.to_gray(view)
	with pytest.raises(kxscancode.Error) as refused:
		kxscancode.scan(view)
	assert (refused.value.code, refused.value.message) == (-1, "input framebuffer is Err.")
	with pytest.raises(kxscancode.Error):
		kxscancode.classify(view)


def test_init_failure_names_a_damaged_model_file(tmp_path):
	root = tmp_path / "vendor"
	shutil.copytree(os.environ["KX_STAGED_VENDOR_ROOT"], root)
	model = root / "etc" / "KXscanCode" / "graphClassify_quantized.bin"
	damaged = bytearray(model.read_bytes())
	damaged[len(damaged) // 2] ^= 0x10
	model.write_bytes(bytes(damaged))
	code, message = init_failure(root)
	assert message == (f"Init returned {code} with the vendor root {root}: model file {model} differs from its "
	                   f"SHA-256 in {model.parent / 'SHA256SUMS'} (damaged or replaced)")


@pytest.mark.parametrize("extended", [True, False])
def test_a_refused_frame_raises_with_the_engines_message(extended):
	# The engine takes frames of at most 32768 pixels a side.
	with pytest.raises(kxscancode.Error) as refused:
		kxscancode.scan(numpy.zeros((1, 40000), numpy.uint8), extended=extended)
	assert (refused.value.code, refused.value.message) == (-1, "input framebuffer is Err.")
	assert str(refused.value) == "input framebuffer is Err. (return code -1)"
	with pytest.raises(kxscancode.Error):
		kxscancode.classify(numpy.zeros((1, 40000), numpy.uint8))


def test_the_librarys_printed_lines_stay_off_standard_output():
	run = run_python("import kxscancode, numpy\n"
	                 "print('before')\n"
	                 f"print(len(kxscancode.scan(numpy.zeros((64, 64), numpy.uint8))))\n"
	                 "print('after')\n")
	assert run.returncode == 0, run.stderr
	assert run.stdout == "before\n0\nafter\n"
	assert "success!" not in run.stderr


def test_photos_read_as_kxscan_reads_them():
	"""The shared QR photos (PNG, whose gray kxscan makes the same way): the same codes."""
	photos = sorted(PHOTOS.glob("*.png"))
	if not photos:
		pytest.skip(f"no photos in {PHOTOS}")
	kxscan = os.environ.get("KXSCAN")
	run = subprocess.run([kxscan, "--extended", "--json", *map(str, photos)], capture_output=True, text=True,
	                     timeout=300) if kxscan else None
	by_kxscan = [sorted((c["format"], c["text"]) for c in json.loads(line)["codes"])
	             for line in run.stdout.splitlines()] if run else None
	cv2 = pytest.importorskip("cv2")
	read = 0
	for n, photo in enumerate(photos):
		found = texts(kxscancode.scan(cv2.imread(str(photo), cv2.IMREAD_COLOR), bgr=True))
		if by_kxscan is not None:
			assert found == by_kxscan[n], photo.name
		expected = photo.with_suffix(".txt")
		read += expected.exists() and expected.read_bytes().decode("utf-8", "replace") in [t for _, t in found]
	assert read >= len(photos) // 2
