# SPDX-License-Identifier: Apache-2.0
"""The four training and evaluation sets, generated in worker processes; item i of a set with
seed s is generated from numpy's Generator seeded with (s, i), so any set is reproducible."""
import multiprocessing as mp
import os

import cv2
import numpy as np

import symbols
import synth

HERE = os.path.dirname(os.path.abspath(__file__))
CACHE = os.path.join(HERE, "cache")
FRAME_SHAPES = ((480, 640), (360, 640), (480, 270), (480, 360), (480, 480))  # scaled into 640 x 480
FRAME_WEIGHTS = (0.45, 0.35, 0.1, 0.05, 0.05)
CODE_FREE = 0.3
# Per set kind, the shares of QR codes drawn dense and with a logo over their centre (others: none).
QR_STYLE = {"region": {"dense": 0.3, "logo": 0.25}}
# Per set kind, the share of items seen through synth.camera_model (dark, noisy, defocused, tilted
# frames of camera sizes); 0 spends no random draw, so the sets made before stay as they were.
CAMERA = {}

_source = None


def _init(seed, style, camera):
	global _source
	CAMERA.update(camera)
	cv2.setNumThreads(1)  # a worker per core already; OpenCV's own pool would oversubscribe them
	_source = symbols.SymbolSource(seed, dense_qr=style.get("dense", 0.0), logo_qr=style.get("logo", 0.0))


def _pool(kind, seed, workers):
	"""Workers holding the seed's symbol source, with the kind's QR code styles."""
	return mp.get_context("fork").Pool(workers, initializer=_init,
	                                          initargs=(seed, QR_STYLE.get(kind, {}), dict(CAMERA)))


def _jobs(seed, start, stop):
	return [(seed, i) for i in range(start, stop)]


def _rng(args):
	return np.random.default_rng(list(args))


# Detection: the frame as the engine feeds it, scaled into the top-left of 640 x 480, black elsewhere.
def detect_item(args):
	rng = _rng(args)
	if CAMERA.get("detect", 0) > 0 and rng.random() < CAMERA["detect"]:
		return _camera_detect_item(rng)
	h, w = FRAME_SHAPES[int(rng.choice(len(FRAME_SHAPES), p=FRAME_WEIGHTS))]
	codes = 0 if rng.random() < CODE_FREE else (1 if rng.random() < 0.85 else 2)
	up = 2.0 if rng.random() < 0.3 else 1.0  # sometimes made larger and scaled down like a camera frame
	img, boxes, _ = synth.scene(rng, _source, int(h * up), int(w * up), codes, (20 * up, 450 * up))
	if up != 1.0:
		img = cv2.resize(img, (w, h), interpolation=cv2.INTER_LINEAR)
		boxes = boxes / up
	frame = np.zeros((480, 640), np.uint8)
	frame[:h, :w] = img
	return frame, boxes, (w, h)


def _camera_detect_item(rng):
	"""A camera frame (1280 x 720, 1920 x 1080, 640 x 480, 4:3, portrait) made at up to twice the
	network's size, its noise and blur there, then scaled into 640 x 480 as the engine scales it."""
	fh, fw = synth.camera_frame_shape(rng)
	s = min(640 / fw, 480 / fh)
	w, h = int(fw * s), int(fh * s)
	up = min(1 / s, float(rng.choice([1.0, 1.5, 2.0])))
	codes = 0 if rng.random() < CODE_FREE else (1 if rng.random() < 0.85 else 2)
	img, boxes, _ = synth.camera_scene(rng, _source, int(h * up), int(w * up), codes, (20 * up, 450 * up))
	if up != 1.0:
		img = cv2.resize(img, (w, h), interpolation=cv2.INTER_LINEAR)
		boxes = boxes / up
	frame = np.zeros((480, 640), np.uint8)
	frame[:h, :w] = img
	return frame, boxes, (w, h)


# Code classification: the frame inside a detector-like box (GT box jittered), at 96 x 96.
def region_item(args):
	rng = _rng(args)
	side = float(np.exp(rng.uniform(np.log(32), np.log(600))))
	size = int(side * 2.2) + 16
	camera = CAMERA.get("region", 0) > 0 and rng.random() < CAMERA["region"]
	if rng.random() < 0.2:
		cls = 4
		bg = synth.background(rng, size, size)
		img = synth.camera_model(rng, bg) if camera else synth.camera_effects(rng, bg)
		bw = side * rng.uniform(0.5, 1.5)
		bh = min(bw * rng.uniform(0.4, 1.6), size - 1.0)
		x0 = rng.uniform(0, size - bw)
		y0 = rng.uniform(0, size - bh)
		box = np.float32([x0, y0, x0 + bw, y0 + bh])
	else:
		c = _source.draw_class(rng)
		make = synth.camera_scene if camera else synth.scene
		img, boxes, classes = make(rng, _source, size, size, 1, (side, side * 1.001), cls=c)
		if len(boxes) == 0:
			return region_item((args[0], args[1] + 10_000_000))
		box, cls = boxes[0], int(classes[0])
		bw, bh = box[2] - box[0], box[3] - box[1]
		box = box + rng.uniform(-0.1, 0.1, 4).astype(np.float32) * np.float32([bw, bh, bw, bh])
	x0, y0 = int(max(0, box[0])), int(max(0, box[1]))
	x1, y1 = int(min(img.shape[1], box[2])), int(min(img.shape[0], box[3]))
	crop = img[y0:max(y1, y0 + 1), x0:max(x1, x0 + 1)]
	return cv2.resize(crop, (96, 96), interpolation=cv2.INTER_LINEAR), cls


# Image classification: a whole picture, any aspect, stretched to 224 x 224; 0 = a code, 1 = none.
def graph_item(args):
	rng = _rng(args)
	h = int(rng.integers(200, 900))
	w = int(h * rng.uniform(0.5, 2.0))
	has = rng.random() < 0.5
	lo = 0.12 * min(h, w)
	make = synth.camera_scene if CAMERA.get("graph", 0) > 0 and rng.random() < CAMERA["graph"] else synth.scene
	img, boxes, _ = make(rng, _source, h, w, 1 if has else 0, (max(16, lo), 0.9 * min(h, w)))
	cls = 0 if len(boxes) else 1
	if cls == 0 and rng.random() < 0.35:  # a tight picture of the code, as a photo of it would be
		x0, y0, x1, y1 = boxes[0]
		m = rng.uniform(0.0, 0.3) * max(x1 - x0, y1 - y0)
		x0, y0 = int(max(0, x0 - m)), int(max(0, y0 - m))
		x1, y1 = int(min(w, x1 + m)) + 1, int(min(h, y1 + m)) + 1
		img = img[y0:y1, x0:x1]
	elif cls == 1 and rng.random() < 0.2:  # a close-up of something that is not a code
		x0, y0 = int(rng.integers(0, w // 2)), int(rng.integers(0, h // 2))
		img = img[y0:y0 + int(rng.integers(h // 4, h // 2)) + 1, x0:x0 + int(rng.integers(w // 4, w // 2)) + 1]
	return cv2.resize(img, (224, 224), interpolation=cv2.INTER_LINEAR), cls


# Super-resolution: a small code region (side 45 to 143 in the frame, its code about 2/3 of it)
# as the engine prepares it (bilinear to 96 x 96) and the same region rendered sharp at 192 x 192.
def resolution_item(args):
	rng = _rng(args)
	region = float(rng.uniform(45, 143))
	aspect = float(np.clip(rng.normal(1.0, 0.12), 0.75, 1.3))
	hi = 384
	hw = int(hi * aspect)
	clean = synth.background(rng, hi, hw)
	c = _source.draw_class(rng)
	if rng.random() < 0.6:
		c = symbols.QR
	sym, outline = _source.symbol(rng, c, hi * 0.62)
	synth.place_symbol(rng, clean, sym, outline, (hw / 2 + rng.uniform(-10, 10), hi / 2 + rng.uniform(-10, 10)),
	                   hi * 0.62, angle=rng.uniform(-0.3, 0.3) if rng.random() < 0.7 else None,
	                   persp=rng.uniform(0, 0.08))
	if rng.random() < 0.5:
		light = 0.6 + 0.4 * synth._smooth_noise(rng, hi, hw, 128)
		clean = clean * light
	clean8 = np.clip(clean * 255, 0, 255).astype(np.uint8)
	target = cv2.resize(clean8, (192, 192), interpolation=cv2.INTER_AREA)
	# The camera: a small version of the region, half of the time with the scene generator's
	# effects (motion blur, glare, low contrast too), else blurred, noisy and compressed.
	small = cv2.resize(clean, (max(8, int(region * aspect)), int(region)), interpolation=cv2.INTER_AREA)
	if rng.random() < 0.5:
		small = synth.camera_effects(rng, small)
	else:
		small = cv2.GaussianBlur(small, (0, 0), rng.uniform(0.3, 1.3))
		small = small + rng.normal(0, rng.uniform(0.0, 0.03), small.shape).astype(np.float32)
		small = np.clip(small * 255, 0, 255).astype(np.uint8)
		if rng.random() < 0.5:
			ok, enc = cv2.imencode(".jpg", small, [cv2.IMWRITE_JPEG_QUALITY, int(rng.integers(30, 95))])
			small = cv2.imdecode(enc, cv2.IMREAD_GRAYSCALE)
	inp = cv2.resize(small, (96, 96), interpolation=cv2.INTER_LINEAR)
	return inp, target


_ITEMS = {"detect": detect_item, "region": region_item, "graph": graph_item, "resolution": resolution_item}


def _collate(kind, items):
	if kind == "detect":
		return dict(frames=np.stack([i[0] for i in items]),
		            boxes=np.array([i[1] for i in items], dtype=object),
		            sizes=np.array([i[2] for i in items], np.int32))
	if kind == "resolution":
		return dict(x=np.stack([i[0] for i in items]), y=np.stack([i[1] for i in items]))
	return dict(x=np.stack([i[0] for i in items]), y=np.array([i[1] for i in items], np.int64))


def stream(kind, seed, n, epochs, workers=4, first=0):
	"""Yields a new set of n items for each epoch: epoch e holds items e*n to (e+1)*n - 1 of the
	seed, so epoch 0 equals generate(kind, seed, n); epochs are counted from first. The next epoch
	is made while the caller trains."""
	fn = _ITEMS[kind]
	with _pool(kind, seed, workers) as pool:
		pending = pool.map_async(fn, _jobs(seed, first * n, (first + 1) * n), chunksize=16)
		for e in range(first, first + epochs):
			items = pending.get()
			if e + 1 < first + epochs:
				pending = pool.map_async(fn, _jobs(seed, (e + 1) * n, (e + 2) * n), chunksize=16)
			data = _collate(kind, items)
			del items  # two copies of an epoch at once would not fit beside the next one
			yield data


def generate(kind, seed, n, workers=4):
	"""Returns the set (cached under models/cache)."""
	os.makedirs(CACHE, exist_ok=True)
	suffix = "".join("_%s%d" % (name, round(100 * share)) for name, share in QR_STYLE.get(kind, {}).items() if share)
	if CAMERA.get(kind, 0) > 0:
		suffix += "_camera%d" % round(100 * CAMERA[kind])
	path = os.path.join(CACHE, "%s_%d_%d%s.npz" % (kind, seed, n, suffix))
	if os.path.exists(path):
		d = np.load(path, allow_pickle=True)
		return {k: d[k] for k in d.files}
	with _pool(kind, seed, workers) as pool:
		out = _collate(kind, pool.map(_ITEMS[kind], _jobs(seed, 0, n), chunksize=16))
	np.savez(path, **out)
	return out
